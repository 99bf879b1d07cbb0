"""Puts the browser edition's static folder together: the element's script
with the core, its module and the fonts inside, the page, the frames and
the fonts' licence texts.

Usage: make_site.py OUT CORE_JS CORE_WASM ELEMENT_JS INDEX_HTML ICON_16_PNG,ICON_32_PNG
                    FRAMES_DIR DATE_WOFF TIME_WOFF LICENCE:NAME...
"""
import base64
import hashlib
import json
import pathlib
import re
import shutil
import sys


def b64(path):
    return base64.b64encode(pathlib.Path(path).read_bytes()).decode("ascii")


def fill(template, marker, value):
    if marker not in template:
        sys.exit(f"make_site: {marker} missing from the element's script")
    return template.replace(marker, value, 1)


def main(out, core_js, core_wasm, element_js, index_html, icon, frames, date_woff, time_woff, *licences):
    out = pathlib.Path(out)
    if out.exists():
        shutil.rmtree(out)
    (out / "frames").mkdir(parents=True)
    (out / "licences").mkdir()

    script = pathlib.Path(element_js).read_text(encoding="utf-8")
    script = fill(script, "/*@CORE@*/", pathlib.Path(core_js).read_text(encoding="utf-8"))
    script = fill(script, "/*@WASM@*/ ''", json.dumps(b64(core_wasm)))
    fonts = {"mekkoro-date": b64(date_woff), "mekkoro-time": b64(time_woff)}
    script = fill(script, "/*@FONTS@*/ {}", json.dumps(fonts))
    icons = ["data:image/png;base64," + b64(png) for png in icon.split(",")]
    script = fill(script, "/*@ICON@*/ []", json.dumps(icons))
    (out / "mekkoro-window.js").write_text(script, encoding="utf-8")

    page = pathlib.Path(index_html).read_text(encoding="utf-8")
    style = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
    digest = base64.b64encode(hashlib.sha256(style.encode("utf-8")).digest()).decode("ascii")
    page = page.replace("@PAGE_STYLE@", f"'sha256-{digest}'")
    (out / "index.html").write_text(page, encoding="utf-8")
    for gif in sorted(pathlib.Path(frames).glob("*.gif")):
        shutil.copy(gif, out / "frames" / gif.name)
    for entry in licences:
        source, name = entry.split(":", 1)
        shutil.copy(source, out / "licences" / name)


if __name__ == "__main__":
    main(*sys.argv[1:])
