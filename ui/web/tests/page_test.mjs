// The page as a whole: the names screen readers get, two windows that
// stay apart, the built site from file:// and from a server with nothing
// fetched beyond it, and a host that does not let WebAssembly run.

import assert from 'node:assert/strict';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {describe, it} from 'node:test';

import {addWindow, browserName, missing, site, testFixture} from './harness.mjs';

const skip = missing();
if (skip) console.log(`skipped: ${skip}`);

const Captions = ['【ｼﾞｬﾝﾌﾟ(J)】', '【ｷｬﾉﾝ(K)】', '【落下(L)】', '－(N)', '＋(M)'];

function flatten(node, out = []) {
    if (!node) return out;
    out.push({role: node.role, name: node.name, disabled: !!node.disabled});
    for (const child of node.children || []) flatten(child, out);
    return out;
}

// Opens `url`, keeping every address the page asked for.
async function open(browser, url) {
    const page = await browser.newPage();
    const asked = [];
    page.on('request', (request) => asked.push(request.url()));
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url);
    return {page, asked, errors};
}

async function runsOnItsOwn(page) {
    const ok = await page.evaluate(() => document.querySelector('mekkoro-window').ready);
    assert.equal(ok, true);
    // Real timers: the robot takes a few steps and the time box fills.
    await page.waitForFunction(() => {
        const shadow = document.querySelector('mekkoro-window').shadowRoot;
        return shadow.querySelector('.sprite > img.on') !== null && /^ {2}\d\d:\d\d:\d\d$/.test(shadow.querySelector('.time').value);
    }, {timeout: 10000});
    // index.html asks for the focus: the window comes up active, its sprite focused.
    const focused = await page.evaluate(() => document.querySelector('mekkoro-window').shadowRoot.activeElement?.className);
    assert.equal(focused, 'sprite');
}

describe(`web.${browserName}.page`, {skip: skip || false}, () => {
    const fixture = testFixture();

    it('names the menu bar, its items, the clock boxes and the robot', async () => {
        const page = await fixture.browser.newPage();
        await page.goto(`${fixture.url}test.html`);
        await addWindow(page);
        if (browserName === 'firefox') {
            // Firefox's accessibility tree is not open to the driver: the
            // markup it is built from stands in.
            const marks = await page.evaluate(() => [...document.querySelector('mekkoro-window').shadowRoot
                .querySelectorAll('[role], input')].map((e) => ({role: e.getAttribute('role') || e.type,
                name: e.getAttribute('aria-label') || e.textContent})));
            assert.deepEqual(marks, [{role: 'menubar', name: 'メッコロ'},
                ...Captions.map((name) => ({role: 'menuitem', name})),
                {role: 'img', name: 'ロボット'}, {role: 'text', name: '日付'}, {role: 'text', name: '時刻'}]);
        } else {
            const tree = flatten(await page.accessibility.snapshot());
            const named = tree.filter((n) => ['menubar', 'menuitem', 'textbox', 'image', 'img'].includes(n.role));
            assert.deepEqual(named.map((n) => [n.role, n.name]), [['menubar', 'メッコロ'],
                ...Captions.map((name) => ['menuitem', name]),
                ['image', 'ロボット'], ['textbox', '日付'], ['textbox', '時刻']]);
            // Greyed where the design greys: Smaller at the start.
            assert.deepEqual(named.filter((n) => n.role === 'menuitem').map((n) => n.disabled),
                [false, false, false, true, false]);
        }
        await page.close();
    });

    it('adds nothing to the host page but the element and its two font faces', async () => {
        const page = await fixture.browser.newPage();
        await page.goto(`${fixture.url}test.html`);
        const before = await page.evaluate(() => globalThis.__blank);
        await addWindow(page);
        const now = await page.evaluate(() => ({
            globals: Object.getOwnPropertyNames(globalThis).filter((n) => !n.startsWith('__')).sort(),
            sheets: document.styleSheets.length,
            adopted: document.adoptedStyleSheets.length,
            fonts: [...document.fonts].map((f) => `${f.family.replace(/"/g, '')} ${f.status}`).sort(),
            body: document.body.getAttribute('style'),
        }));
        assert.deepEqual(now.globals, before.globals);
        assert.equal(now.sheets, before.sheets);
        assert.equal(now.adopted, 0);
        assert.deepEqual(now.fonts, ['mekkoro-date loaded', 'mekkoro-time loaded']);
        assert.equal(now.body, 'margin:0', 'the host body keeps its own style');
        await page.close();
    });

    // The clock boxes as designed: blue panel, yellow text, the two faces.
    const Boxes = [
        {box: '.date', family: 'mekkoro-date', size: '13px', align: 'center'},
        {box: '.time', family: 'mekkoro-time', size: '19px', align: 'left'},
    ];
    for (const {box, family, size, align} of Boxes) {
        it(`draws ${box.slice(1)} box in its design colours and face`, async () => {
            const page = await fixture.browser.newPage();
            await page.goto(`${fixture.url}test.html`);
            await addWindow(page);
            const style = await page.evaluate((selector) => {
                const s = getComputedStyle(document.querySelector('mekkoro-window').shadowRoot.querySelector(selector));
                return {back: s.backgroundColor, text: s.color, family: s.fontFamily.split(',')[0].replace(/"/g, '').trim(),
                    size: s.fontSize, weight: s.fontWeight, style: s.fontStyle, align: s.textAlign};
            }, box);
            assert.deepEqual(style, {back: 'rgb(0, 0, 192)', text: 'rgb(255, 255, 0)', family, size,
                weight: '400', style: 'normal', align});
            await page.close();
        });
    }

    it('keeps two windows on one page apart', async () => {
        const page = await fixture.browser.newPage();
        await page.goto(`${fixture.url}test.html`);
        const first = await addWindow(page, {now: Date.UTC(2030, 0, 1, 12, 0, 0)});
        const second = await addWindow(page, {now: Date.UTC(2031, 6, 4, 12, 0, 0)});
        const seen = () => page.evaluate(() => globalThis.__windows.map(({element, options}) => ({
            state: options.core.state(),
            date: element.shadowRoot.querySelector('.date').value,
            width: element.shadowRoot.querySelector('.window').getBoundingClientRect().width,
        })));
        const start = await seen();
        assert.deepEqual(start[first].state, start[second].state, 'both start alike');
        assert.notEqual(start[first].date, start[second].date, 'each reads its own clock');
        await page.evaluate((i) => {
            const {element, options} = globalThis.__windows[i];
            const items = element.shadowRoot.querySelectorAll('[role=menuitem]');
            items[0].click();
            items[4].click();
            for (let t = 0; t < 30; t++) options.core.tick1();
        }, first);
        const now = await seen();
        assert.deepEqual(now[second], start[second], 'the other window is untouched');
        assert.notDeepEqual(now[first].state.walker, start[first].state.walker);
        assert.equal(now[first].state.sizeLevel, 1);
        assert.equal(now[first].width, 704);
        await page.close();
    });

    it('runs from file:// with nothing fetched beyond the folder', async () => {
        const index = pathToFileURL(path.join(site, 'index.html')).href;
        const {page, asked, errors} = await open(fixture.browser, index);
        await runsOnItsOwn(page);
        const folder = pathToFileURL(site).href;
        assert.deepEqual(asked.filter((url) => !url.startsWith(folder) && !url.startsWith('data:')), []);
        assert.deepEqual(errors, []);
        await page.close();
    });

    it('runs from a static server with nothing fetched beyond it', async () => {
        const {page, asked, errors} = await open(fixture.browser, `${fixture.url}index.html`);
        await runsOnItsOwn(page);
        assert.deepEqual(asked.filter((url) => !url.startsWith(fixture.url) && !url.startsWith('data:')), []);
        assert.ok(asked.some((url) => url.endsWith('.gif')), 'the frames come from the folder');
        assert.deepEqual(errors, []);
        await page.close();
    });

    it('says in one line that it cannot run where WebAssembly is not allowed, and the host goes on', async () => {
        const {page, errors} = await open(fixture.browser, `${fixture.url}no-wasm.html`);
        const ok = await page.evaluate(() => document.querySelector('mekkoro-window').ready);
        assert.equal(ok, false);
        const shown = await page.evaluate(() => ({
            line: document.querySelector('mekkoro-window').shadowRoot.querySelector('.unavailable')?.textContent,
            window: document.querySelector('mekkoro-window').shadowRoot.querySelector('.window'),
            host: document.getElementById('after').textContent,
        }));
        assert.match(shown.line || '', /WebAssembly/);
        assert.equal(shown.window, null);
        assert.equal(shown.host, 'host ran');
        // Firefox reports the policy's refusal itself; nothing else may be thrown.
        assert.deepEqual(errors.filter((e) => !/Content-Security-Policy/.test(e)), []);
        await page.close();
    });
});
