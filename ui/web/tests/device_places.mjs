// Where a traced stage's pictures belong in device pixels, worked out
// here on its own from the window's design, to hold against the page.

const TwipsPerPoint = 20;
const Glow = {Left: 2760, Width: 1455};
const Reach = 16383;

const toDevice = (v, scale) => Math.sign(v * scale) * Math.round(Math.abs(v * scale));
const rect = (l, t, w, h, s) => ({l: toDevice(l, s), t: toDevice(t, s), r: toDevice(l + w, s), b: toDevice(t + h, s)});

export function devicePlaces(stage, scale) {
    const box = stage.Mekkoro;
    const sprite = rect(box.Left, box.Top, box.Width, box.Height, scale);
    const places = {frame: box.Frame, sprite, glow: null, beam: null, inside: null};
    if (stage.Cannon1.Visible) {
        const y = TwipsPerPoint / stage.Screen.TwipsPerPixelY;
        const oval = rect(Glow.Left / stage.Screen.TwipsPerPixelX, stage.Cannon1.Top * y,
            Glow.Width / stage.Screen.TwipsPerPixelX, stage.Cannon1.Height * y, scale);
        places.glow = {l: oval.l + sprite.l, t: oval.t + sprite.t, r: oval.r + sprite.l, b: oval.b + sprite.t};
    }
    if (stage.Cannon2.Visible) {
        const beam = stage.Cannon2;
        const border = Math.max(1, toDevice(1, scale));
        const d = rect(beam.Left, beam.Top, beam.Width, beam.Height, scale);
        const m = Reach + border + 1;
        const cut = {l: Math.max(d.l, -m), t: Math.max(d.t, -m), r: Math.min(d.r, m), b: Math.min(d.b, m)};
        if (cut.r > cut.l && cut.b > cut.t) {
            places.beam = cut;
            const inside = {l: cut.l + border, t: cut.t + border, r: cut.r - border, b: cut.b - border};
            if (inside.r > inside.l && inside.b > inside.t) places.inside = inside;
        }
    }
    return places;
}

// What the page shows, read from its elements: each place relative to the
// client area, in device pixels, to a tenth: layout keeps CSS pixels in
// 64ths, so 230.4 CSS pixels at 1.25 lay out as 287.988 device pixels.
export function readPlaces(shadow, scale) {
    const client = shadow.querySelector('.client').getBoundingClientRect();
    const at = (element) => {
        if (!element || element.hidden || element.closest('[hidden]')) return null;
        const r = element.getBoundingClientRect();
        const d = (v) => Math.round(v * scale * 10) / 10;
        return {l: d(r.left - client.left), t: d(r.top - client.top), r: d(r.right - client.left),
            b: d(r.bottom - client.top)};
    };
    const frames = [...shadow.querySelectorAll('.sprite > img')];
    const shown = frames.filter((img) => getComputedStyle(img).opacity !== '0' && getComputedStyle(img).visibility === 'visible');
    return {
        frame: shown.length === 1 ? frames.indexOf(shown[0]) : shown.length === 0 ? -1 : 'several',
        source: shown.length === 1 ? shown[0].currentSrc.replace(/.*\//, '') : null,
        sprite: at(shadow.querySelector('.sprite')),
        glow: at(shadow.querySelector('.glow')),
        beam: at(shadow.querySelector('.beam')),
        inside: at(shadow.querySelector('.beam > div')),
    };
}
