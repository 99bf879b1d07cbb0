// <mekkoro-window>: one メッコロ window per element, each with its own
// core. Everything lives inside this function and the elements' shadow
// roots; the page gets the element's name and two font faces, nothing else.
(() => {
if (typeof customElements === 'undefined' || customElements.get('mekkoro-window')) return;

// The core, local to this script: a factory that makes one module per call.
const createCore = (() => {
    let exports, module, define;  // keeps the core's loader from exporting anything
    /*@CORE@*/
    return createMekkoroCore;
})();

const script = document.currentScript;
const base = new URL('.', (script && script.src) || document.baseURI).href;

// The clock's two faces, cut down to the characters the window shows; as
// data, since a page opened from file:// may not fetch fonts.
const FONTS = /*@FONTS@*/ {};
const WASM = /*@WASM@*/ '';
const ICON = /*@ICON@*/ [];  // the caption's icon, 16 and 32 pixels

const TEST = Symbol.for('mekkoro-window.test');
const KEYS = 'JKLNM';  // the menu items' access keys, left to right
// The frame around the client area, in CSS pixels, as the core counts it.
const BORDER = 4, CAPTION = 20, MENU = 20;

const CSS = `
:host { display: inline-block; vertical-align: top; }
:host([hidden]) { display: none; }
.window { position: relative; box-sizing: border-box; padding: ${BORDER}px;
  background: #c0c0c0; color: #000; text-align: left;
  box-shadow: inset -1px -1px #000, inset 1px 1px #dfdfdf, inset -2px -2px #808080, inset 2px 2px #fff;
  font: 12px/16px mekkoro-date, "MS UI Gothic", IPAGothic, sans-serif;
  -webkit-user-select: none; user-select: none; }
.window.max { position: fixed; left: 0; top: 0; padding: 0; box-shadow: none; z-index: 2147483647; }
.window[hidden] { display: none; }
.caption { height: ${CAPTION}px; box-sizing: border-box; padding: 0 3px; display: flex; align-items: center;
  gap: 4px; overflow: hidden; white-space: nowrap; color: #d4d0c8;
  background: linear-gradient(90deg, #808080, #b5b5b5); }
.window:focus-within .caption { color: #fff; background: linear-gradient(90deg, #000080, #1084d0); }
.caption img { width: 16px; height: 16px; flex: none; }
.menubar { height: ${MENU}px; box-sizing: border-box; display: flex; align-items: center; overflow: hidden;
  white-space: nowrap; }
.menubar > div { padding: 1px 6px; cursor: default; outline: none; }
.menubar > div:not([aria-disabled=true]):hover { box-shadow: inset -1px -1px #808080, inset 1px 1px #fff; }
.menubar > div:not([aria-disabled=true]):active { box-shadow: inset 1px 1px #808080, inset -1px -1px #fff; }
.menubar > div:focus-visible { background: #000080; color: #fff; }
.menubar > div[aria-disabled=true] { color: #808080; text-shadow: 1px 1px #fff; }
.grip { position: absolute; z-index: 1; touch-action: none; }
.grip.e { top: 0; right: 0; width: ${BORDER}px; bottom: 12px; cursor: ew-resize; }
.grip.s { left: 0; bottom: 0; height: ${BORDER}px; right: 12px; cursor: ns-resize; }
.grip.se { right: 0; bottom: 0; width: 12px; height: 12px; cursor: nwse-resize; }
.window.max .grip { display: none; }
.client { position: relative; overflow: hidden; background: #000; }
.client > * { position: absolute; left: 0; top: 0; box-sizing: border-box; }
.sprite { overflow: hidden; background: #000; outline: none; will-change: transform; }
/* each frame a layer of its own: showing another is the compositor's
   work alone, with nothing painted anew */
.sprite > img { position: absolute; left: 0; top: 0; opacity: 0; will-change: opacity; }
.sprite > img.on { opacity: 1; }
.glow { position: absolute; border-radius: 50%; background: Canvas; }
.beam { background: CanvasText; will-change: transform; }
.beam > div { position: absolute; background: Canvas; }
.glow[hidden], .beam[hidden], .beam > div[hidden] { display: none; }
input { margin: 0; border: 0; border-radius: 0; outline: none; background: rgb(0, 0, 192); color: #ff0;
  caret-color: #ff0; font-weight: 400; font-style: normal; -webkit-user-select: text; user-select: text; }
input::selection { background: #ff0; color: rgb(0, 0, 192); }
.date { padding: 0 1px; font: 13px/14px mekkoro-date, "MS UI Gothic", IPAGothic, sans-serif; text-align: center; }
.time { padding: 0 1px 8px; font: 19px/24px mekkoro-time, Impact, "Bebas Neue", mekkoro-date, sans-serif; text-align: left; }
.unavailable { display: block; padding: 4px 6px; font: 13px/18px sans-serif; color: inherit; }
`;

let sheet = null;
function styleFor(root) {
    try {
        // A constructed sheet is not an inline style: hosts' policies allow it.
        if (!sheet) { sheet = new CSSStyleSheet(); sheet.replaceSync(CSS); }
        root.adoptedStyleSheets = [sheet];
    } catch (e) {
        root.append(make('style', {}, [CSS]));
    }
}

let fontsAdded = false;
function addFonts() {
    if (fontsAdded || typeof FontFace === 'undefined' || !document.fonts) return;
    fontsAdded = true;
    for (const family of Object.keys(FONTS)) {
        const bytes = Uint8Array.from(atob(FONTS[family]), (c) => c.charCodeAt(0));
        const face = new FontFace(family, bytes.buffer);
        document.fonts.add(face);
        face.load().catch(() => {});
    }
}

let wasm = null;
function wasmBytes() {
    if (!wasm) wasm = Uint8Array.from(atob(WASM), (c) => c.charCodeAt(0));
    return wasm;
}

function make(tag, attributes, children) {
    const element = document.createElement(tag);
    for (const name of Object.keys(attributes)) element.setAttribute(name, attributes[name]);
    if (children) element.append(...children);
    return element;
}

function wasmUsable() {
    try {
        return typeof WebAssembly === 'object' &&
            WebAssembly.validate(Uint8Array.of(0, 97, 115, 109, 1, 0, 0, 0));
    } catch (e) {
        return false;
    }
}

// The stage's painter, the page side of PagePainter (page_painter.h, where
// the whole of it is told): the black client area with the beam and the
// sprite box, the box's ten frames and its glow. The core calls it as
// Module.page.painter; the window puts the clock boxes into the client
// area, in front of the stage.
class PagePainter {
    constructor() {
        this.glow = make('div', {class: 'glow', hidden: ''});
        this.sprite = make('div', {class: 'sprite', role: 'img', 'aria-label': 'ロボット', tabindex: '-1'},
            [this.glow]);
        this.beamInside = make('div', {hidden: ''});
        this.beam = make('div', {class: 'beam', hidden: '', 'aria-hidden': 'true'}, [this.beamInside]);
        this.client = make('div', {class: 'client'}, [this.beam, this.sprite]);
        this.frames = [];
        this.frameShown = -1;
        this.placed = {};  // each element's place as last written, in device pixels
        this.scale = null;
    }

    sceneScale() {
        return window.devicePixelRatio || 1;
    }

    // The browser fetches the pictures and picks each one's source.
    upload(count) {
        for (const img of this.frames) img.remove();
        this.frames = [];
        for (let k = 0; k < count; k++) {
            this.frames.push(make('img', {alt: '', draggable: 'false', src: `${base}frames/${k}.gif`,
                srcset: `${base}frames/${k}.gif 1x, ${base}frames/${k}@2x.gif 2x`}));
        }
        this.sprite.prepend(...this.frames);
        this.frameShown = -1;
    }

    resize(width, height) {
        this.client.style.width = width + 'px';
        this.client.style.height = height + 'px';
    }

    // `p`: the device scene as page_painter.cpp sends it.
    show(p, scale, whole) {
        // At a new ratio the same device numbers are other CSS pixels.
        if (whole || scale !== this.scale) this.placed = {};
        this.scale = scale;
        const px = (v) => v / scale + 'px';
        const place = (element, left, top, right, bottom, key) => {
            const at = `${left},${top},${right},${bottom}`;
            if (this.placed[key] === at) return;  // a tick changes only what moved
            this.placed[key] = at;
            element.style.transform = `translate(${px(left)}, ${px(top)})`;
            element.style.width = px(right - left);
            element.style.height = px(bottom - top);
        };
        const frame = p[0];
        place(this.sprite, p[1], p[2], p[3], p[4], 'sprite');
        if (whole) {
            this.frames.forEach((img, k) => img.classList.toggle('on', k === frame));
        } else if (this.frameShown !== frame) {
            if (this.frameShown >= 0) this.frames[this.frameShown].classList.remove('on');
            if (frame >= 0) this.frames[frame].classList.add('on');
        }
        this.frameShown = frame;
        const pictureAt = `${p[7] - p[5]},${p[8] - p[6]}`;
        if (this.placed.picture !== pictureAt) {
            this.placed.picture = pictureAt;
            for (const img of this.frames) {
                img.style.width = px(p[7] - p[5]);
                img.style.height = px(p[8] - p[6]);
            }
        }
        this.glow.hidden = !p[9];
        if (p[9]) place(this.glow, p[10] - p[1], p[11] - p[2], p[12] - p[1], p[13] - p[2], 'glow');
        this.beam.hidden = !p[18];
        if (p[18]) {
            place(this.beam, p[19], p[20], p[21], p[22], 'beam');
            const inside = p[25] > p[23] && p[26] > p[24];
            this.beamInside.hidden = !inside;
            if (inside) {
                place(this.beamInside, p[23] - p[19], p[24] - p[20], p[25] - p[19], p[26] - p[20], 'inside');
            }
        }
    }
}

class MekkoroWindow extends HTMLElement {
    constructor() {
        super();
        this.attachShadow({mode: 'open'});
        this.started = false;
        this.core = null;
        this.timers = [];
        this.timer1Running = false;
        this.onKey = this.onKey.bind(this);
        this.onViewport = () => {
            if (!this.core || this.ended) return;
            this.checkScale();  // a zoom comes as a resize
            this.core._mk_viewport_changed();
        };
        this.readyPromise = new Promise((resolve) => { this.resolveReady = resolve; });
    }

    // Settles once the window is up, or has said it cannot be.
    get ready() { return this.readyPromise; }

    connectedCallback() {
        document.addEventListener('keydown', this.onKey);
        window.addEventListener('resize', this.onViewport);
        if (!this.started) {
            this.started = true;
            this.start();
        } else if (this.core && !this.ended) {
            this.startTimers();
        }
    }

    disconnectedCallback() {
        document.removeEventListener('keydown', this.onKey);
        window.removeEventListener('resize', this.onViewport);
        this.stopTimers();
    }

    async start() {
        const test = this[TEST] || null;
        this.manual = !!(test && test.manual);
        this.now = (test && test.now) || Date.now;
        styleFor(this.shadowRoot);
        addFonts();
        if (!wasmUsable()) return this.unavailable();
        this.painter = new PagePainter();
        let core;
        try {
            core = await createCore({page: this.pageSide(), wasmBinary: wasmBytes(),
                print() {}, printErr() {}, onAbort() {}});
        } catch (e) {
            return this.unavailable();
        }
        this.core = core;
        this.build();
        core._mk_create();
        this.startTimers();  // Timer2 runs from the window's creation
        core._mk_load();
        this.frame.hidden = false;
        // As a window that opens active: only where the host page asks.
        if (this.hasAttribute('autofocus') && !document.activeElement?.closest?.('input, textarea, select')) {
            this.sprite.focus({preventScroll: true});
        }
        core._mk_resize();
        this.watchScale();
        if (test) test.core = this.testSide();
        this.resolveReady(true);
        this.dispatchEvent(new Event('load'));
    }

    unavailable() {
        this.shadowRoot.append(make('div', {class: 'unavailable', role: 'status'},
            ['このブラウザーでは WebAssembly を実行できないため、メッコロを表示できません。']));
        this.resolveReady(false);
    }

    caption(i) {
        return this.core.UTF8ToString(this.core._mk_menu_caption(i));
    }

    build() {
        const items = [];
        for (let i = 0; i < KEYS.length; i++) {
            // The '&' marks the access key: the letter after it is underlined.
            const [before, after] = this.caption(i).split('&');
            const item = make('div', {role: 'menuitem', tabindex: i ? '-1' : '0',
                'aria-keyshortcuts': 'Alt+' + KEYS[i]},
                [before, make('u', {}, [after[0]]), after.slice(1)]);
            item.addEventListener('click', () => this.click(i));
            item.addEventListener('keydown', (e) => this.menuKey(e, i));
            items.push(item);
        }
        this.items = items;
        this.boxes = [
            make('input', {class: 'date', type: 'text', 'aria-label': '日付', maxlength: '255',
                spellcheck: 'false', autocomplete: 'off'}),
            make('input', {class: 'time', type: 'text', 'aria-label': '時刻', maxlength: '255',
                spellcheck: 'false', autocomplete: 'off'}),
        ];
        // The tab order: the time box before the date box.
        this.boxes[0].tabIndex = 2;
        this.boxes[1].tabIndex = 1;
        this.sprite = this.painter.sprite;
        this.client = this.painter.client;
        this.client.append(...this.boxes);  // in front of the stage
        const title = this.core.UTF8ToString(this.core._mk_window_caption());
        const caption = make('div', {class: 'caption'}, [make('img', {src: ICON[0], srcset: `${ICON[0]} 1x, ${ICON[1]} 2x`, alt: ''}), make('span', {}, [title])]);
        // As a caption's double click does: maximise, or restore.
        caption.addEventListener('dblclick', () => this.core._mk_user_toggle_maximized());
        const grips = ['e', 's', 'se'].map((edge) => this.grip(edge));
        this.frame = make('div', {class: 'window', hidden: ''}, [
            caption,
            make('div', {class: 'menubar', role: 'menubar', 'aria-label': title}, items),
            this.client,
            ...grips,
        ]);
        // A click on the window brings the keys to it, as activating a window does.
        this.frame.addEventListener('mousedown', (e) => {
            if (e.target.closest && e.target.closest('input, [role=menuitem]')) return;
            e.preventDefault();
            this.sprite.focus({preventScroll: true});
        });
        this.shadowRoot.append(this.frame);
    }

    // The frame's right and bottom edges and its corner size the window.
    grip(edge) {
        const grip = make('div', {class: `grip ${edge}`, 'aria-hidden': 'true'});
        grip.addEventListener('pointerdown', (down) => {
            if (down.button !== 0) return;
            down.preventDefault();
            grip.setPointerCapture(down.pointerId);
            const start = this.frame.getBoundingClientRect();
            const move = (e) => this.core._mk_user_resize(
                edge === 's' ? start.width : start.width + e.clientX - down.clientX,
                edge === 'e' ? start.height : start.height + e.clientY - down.clientY);
            const up = () => {
                grip.removeEventListener('pointermove', move);
                grip.removeEventListener('pointerup', up);
                grip.removeEventListener('pointercancel', up);
            };
            grip.addEventListener('pointermove', move);
            grip.addEventListener('pointerup', up);
            grip.addEventListener('pointercancel', up);
        });
        return grip;
    }

    // What the core calls, as Module.page.
    pageSide() {
        return {
            now: () => this.now(),
            setText: (box, text) => { this.boxes[box].value = text; },
            viewportWidth: () => document.documentElement.clientWidth,
            viewportHeight: () => document.documentElement.clientHeight,
            layout: (w, h, max) => this.layout(w, h, max),
            setMenuEnabled: (i, on) => {
                this.items[i].setAttribute('aria-disabled', on ? 'false' : 'true');
            },
            placeBox: (box, left, top, width, height) => {
                const s = this.boxes[box].style;
                s.transform = `translate(${left}px, ${top}px)`;
                s.width = width + 'px';
                s.height = height + 'px';
            },
            focusSprite: () => {
                // Only within the window: a window coming up does not take
                // the keys from the host page.
                if (this.shadowRoot.activeElement) this.sprite.focus({preventScroll: true});
            },
            startTimer1: () => { this.timer1Running = true; this.startTimers(); },
            painter: this.painter,
            hide: () => { if (this.frame) this.frame.hidden = true; },
            end: () => { this.ended = true; this.stopTimers(); },
        };
    }

    // The client area inside is the painter's to size.
    layout(width, height, maximized) {
        this.frame.classList.toggle('max', maximized);
        this.frame.style.width = width + 'px';
        this.frame.style.height = height + 'px';
    }

    startTimers() {
        if (this.manual || this.ended || !this.isConnected) return;
        this.stopTimers();
        this.timers.push(setInterval(() => this.core._mk_tick2(), 1000));
        if (this.timer1Running) this.timers.push(setInterval(() => this.tick1(), 60));
    }

    stopTimers() {
        for (const id of this.timers) clearInterval(id);
        this.timers = [];
    }

    tick1() {
        // Not every change of the pixel ratio raises an event (an emulated
        // one does not): each tick looks for itself.
        this.checkScale();
        this.core._mk_tick1();
    }

    checkScale() {
        const scale = window.devicePixelRatio || 1;
        if (scale === this.scaleShown || this.ended) return;
        this.scaleShown = scale;
        this.core._mk_scale_changed();
    }

    watchScale() {
        this.scaleShown = window.devicePixelRatio || 1;
        const query = matchMedia(`(resolution: ${this.scaleShown}dppx)`);
        const changed = () => {
            query.removeEventListener('change', changed);
            if (this.ended) return;
            this.checkScale();
            this.watchScale();
        };
        query.addEventListener('change', changed);
    }

    click(i) {
        if (this.core && !this.ended && this.items[i].getAttribute('aria-disabled') !== 'true') {
            this.core._mk_click(i);
        }
    }

    // Alt and an access key choose the item, wherever the focus is inside
    // the window, or on the page's first window when nothing has the focus.
    onKey(e) {
        if (!this.core || this.ended || !e.altKey || e.ctrlKey || e.metaKey || e.isComposing) return;
        const letter = /^[a-z]$/i.test(e.key) ? e.key.toUpperCase()
            : /^Key[A-Z]$/.test(e.code) ? e.code.slice(3) : '';
        const i = letter ? KEYS.indexOf(letter) : -1;
        if (i < 0) return;
        const active = document.activeElement;
        const mine = e.composedPath().includes(this) ||
            ((!active || active === document.body || active === document.documentElement) &&
             document.querySelector('mekkoro-window') === this);
        if (!mine) return;
        e.preventDefault();
        // The keys activate the window, as they would on the desktop.
        if (!this.shadowRoot.activeElement) this.sprite.focus({preventScroll: true});
        if (!e.repeat) this.click(i);
    }

    menuKey(e, i) {
        const step = {ArrowRight: 1, ArrowLeft: -1}[e.key];
        if (step) {
            const next = this.items[(i + step + this.items.length) % this.items.length];
            this.items[i].tabIndex = -1;
            next.tabIndex = 0;
            next.focus();
            e.preventDefault();
        } else if (e.key === 'Enter' || e.key === ' ') {
            e.preventDefault();
            this.click(i);
        }
    }

    // For the browser tests only: ticks and clock under the test's control,
    // and the core's state to compare with the native trace.
    testSide() {
        const core = this.core;
        return {
            tick1: () => this.tick1(),
            tick2: () => core._mk_tick2(),
            redraw: () => core._mk_redraw(),
            // The walker and the stage as the native trace prints them.
            state: () => {
                const at = core._mk_state() >> 3;
                const v = Array.from(core.HEAPF64.subarray(at, at + 44));
                const take = (names, bools) => {
                    const o = {};
                    for (const n of names) {
                        const x = v.shift();
                        o[n] = bools.includes(n) ? x !== 0 : x;
                    }
                    return o;
                };
                const walker = take(['PosX', 'Phase', 'AreaWidth', 'Mode', 'IdleCycles', 'Gait', 'Speed',
                    'AreaHeight', 'VelY', 'LaunchTop', 'CannonRequest', 'JumpRequest', 'FallRequest'],
                    ['CannonRequest', 'JumpRequest', 'FallRequest']);
                const stage = {
                    Mekkoro: take(['Left', 'Top', 'Width', 'Height', 'Frame'], []),
                    Cannon1: take(['Top', 'Height', 'Visible'], ['Visible']),
                    Cannon2: take(['Left', 'Top', 'Width', 'Height', 'Visible'], ['Visible']),
                    Form1: take(['OuterWidth', 'OuterHeight'], []),
                    Screen: take(['TwipsPerPixelX', 'TwipsPerPixelY', 'Width'], []),
                };
                const sizeLevel = v.shift();
                const outer = [v.shift(), v.shift()];  // the window's own, in twips
                const draws = v.slice(1, 1 + v[0]);
                return {draws, walker, stage, sizeLevel, outer};
            },
            shadow: this.shadowRoot,
        };
    }
}

customElements.define('mekkoro-window', MekkoroWindow);
})();
