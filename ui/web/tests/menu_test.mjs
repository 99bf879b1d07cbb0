// The menu bar by pointer and by access key: the orders set their
// requests, the size items step through the three levels and are greyed
// at the ends, and each step puts the clock panel back in the corner.

import assert from 'node:assert/strict';
import {describe, it} from 'node:test';

import {addWindow, browserName, missing, testFixture} from './harness.mjs';

const skip = missing();
if (skip) console.log(`skipped: ${skip}`);

const Viewport = {width: 1000, height: 800};
const Orders = [
    {item: 0, key: 'J', request: 'JumpRequest'},
    {item: 1, key: 'K', request: 'CannonRequest'},
    {item: 2, key: 'L', request: 'FallRequest'},
];
const Smaller = 3, Bigger = 4;

// The window's outer box, its client area and the clock boxes in CSS
// pixels, the size items' greying, and the core's level and requests.
function look(page, index) {
    return page.evaluate((i) => {
        const {element, options} = globalThis.__windows[i];
        const shadow = element.shadowRoot;
        const box = (e) => {
            const r = e.getBoundingClientRect();
            return [r.left, r.top, r.width, r.height];
        };
        const client = shadow.querySelector('.client').getBoundingClientRect();
        const inClient = (e) => {
            const r = e.getBoundingClientRect();
            return [r.left - client.left, r.top - client.top, r.width, r.height];
        };
        const items = [...shadow.querySelectorAll('[role=menuitem]')];
        const state = options.core.state();
        return {
            outer: box(shadow.querySelector('.window')),
            client: [client.width, client.height],
            date: inClient(shadow.querySelectorAll('input')[0]),
            time: inClient(shadow.querySelectorAll('input')[1]),
            greyed: items.map((e) => e.getAttribute('aria-disabled') === 'true'),
            level: state.sizeLevel,
            outerTwips: state.outer,
            walker: state.walker,
        };
    }, index);
}

function item(page, index, n) {
    return page.evaluateHandle((i, k) =>
        globalThis.__windows[i].element.shadowRoot.querySelectorAll('[role=menuitem]')[k], index, n);
}

async function altKey(page, letter) {
    await page.keyboard.down('Alt');
    await page.keyboard.press(`Key${letter}`);
    await page.keyboard.up('Alt');
}

// Both ways of choosing an item.
const Ways = {
    pointer: async (page, index, n) => (await item(page, index, n)).click(),
    'access key': async (page, index, n) => altKey(page, 'JKLNM'[n]),
};

function assertPanelInCorner(seen) {
    const [w, h] = seen.client;
    assert.deepEqual(seen.date, [w - 81, h - 46, 81, 14]);
    assert.deepEqual(seen.time, [w - 81, h - 32, 81, 32]);
}

describe(`web.${browserName}.menu`, {skip: skip || false}, () => {
    const fixture = testFixture();

    async function freshWindow() {
        const page = await fixture.browser.newPage();
        await page.setViewport(Viewport);
        await page.goto(`${fixture.url}test.html`);
        return {page, index: await addWindow(page)};
    }

    for (const [way, choose] of Object.entries(Ways)) {
        it(`sets each order's request by ${way}, and nothing else`, async () => {
            const {page, index} = await freshWindow();
            for (const {item: n, request} of Orders) {
                const before = (await look(page, index)).walker;
                await choose(page, index, n);
                const now = (await look(page, index)).walker;
                assert.deepEqual(now, {...before, [request]: true}, `after ${request}`);
            }
            await page.close();
        });

        it(`steps the sizes by ${way}, greyed at both ends`, async () => {
            const {page, index} = await freshWindow();
            const start = await look(page, index);
            // The design's client area in the page's frame, at level 0 but
            // not at level 0's size.
            assert.deepEqual(start.client, [372, 473]);
            assert.deepEqual(start.greyed, [false, false, false, true, false]);
            assert.equal(start.level, 0);
            assertPanelInCorner(start);

            await choose(page, index, Smaller);  // greyed: nothing happens
            assert.deepEqual(await look(page, index), start);

            const steps = [
                {n: Bigger, level: 1, outer: [704, 586], greyed: [false, false]},
                {n: Bigger, level: 2, outer: [Viewport.width, Viewport.height], greyed: [false, true]},
                {n: Bigger, level: 2, outer: [Viewport.width, Viewport.height], greyed: [false, true]},
                {n: Smaller, level: 1, outer: [704, 586], greyed: [false, false]},
                {n: Smaller, level: 0, outer: [391, 520], greyed: [true, false]},
            ];
            for (const step of steps) {
                await choose(page, index, step.n);
                const seen = await look(page, index);
                const what = `level ${step.level}`;
                assert.equal(seen.level, step.level, what);
                assert.deepEqual(seen.outer.slice(2), step.outer, what);
                assert.deepEqual(seen.outerTwips, step.outer.map((v) => v * 15), what);
                assert.deepEqual(seen.greyed.slice(3), step.greyed, what);
                if (step.level === 2) assert.deepEqual(seen.outer.slice(0, 2), [0, 0], 'maximised fills the viewport');
                assertPanelInCorner(seen);
            }
            await page.close();
        });
    }

    it('moves along the menu bar by arrow keys and chooses by Enter', async () => {
        const {page, index} = await freshWindow();
        const focusedItem = () => page.evaluate((i) => {
            const shadow = globalThis.__windows[i].element.shadowRoot;
            return [...shadow.querySelectorAll('[role=menuitem]')].indexOf(shadow.activeElement);
        }, index);
        await (await item(page, index, 0)).focus();
        await page.keyboard.press('ArrowLeft');
        assert.equal(await focusedItem(), 4, 'wraps round to the last item');
        await page.keyboard.press('ArrowRight');
        await page.keyboard.press('ArrowRight');
        await page.keyboard.press('ArrowRight');
        assert.equal(await focusedItem(), 2);
        await page.keyboard.press('Enter');
        assert.equal((await look(page, index)).walker.FallRequest, true);
        await page.keyboard.press('ArrowRight');
        await page.keyboard.press('Enter');  // Smaller, greyed
        assert.equal((await look(page, index)).level, 0);
        await page.close();
    });

    it('gives the focus back to the robot on a size step, out of a clock box', async () => {
        const {page, index} = await freshWindow();
        const focused = () => page.evaluate((i) =>
            globalThis.__windows[i].element.shadowRoot.activeElement?.className, index);
        const date = await page.evaluateHandle((i) =>
            globalThis.__windows[i].element.shadowRoot.querySelector('.date'), index);
        await date.click();
        assert.equal(await focused(), 'date');
        await altKey(page, 'M');
        assert.equal(await focused(), 'sprite');
        await page.close();
    });

    it('lets the frame and the caption change the window but not the size level', async () => {
        const {page, index} = await freshWindow();
        const part = (selector) => page.evaluateHandle((i, sel) =>
            globalThis.__windows[i].element.shadowRoot.querySelector(sel), index, selector);
        const corner = await (await part('.grip.se')).boundingBox();
        const x = corner.x + corner.width / 2, y = corner.y + corner.height / 2;
        await page.mouse.move(x, y);
        await page.mouse.down();
        await page.mouse.move(x + 50, y + 30, {steps: 3});
        await page.mouse.up();
        let seen = await look(page, index);
        assert.deepEqual(seen.client, [372 + 50, 473 + 30]);
        assert.deepEqual([seen.level, seen.greyed.slice(3)], [0, [true, false]]);
        assertPanelInCorner(seen);

        const caption = await part('.caption');
        await caption.click({count: 2});
        seen = await look(page, index);
        assert.deepEqual(seen.outer, [0, 0, Viewport.width, Viewport.height]);
        assert.deepEqual([seen.level, seen.greyed.slice(3)], [0, [true, false]]);
        assertPanelInCorner(seen);

        // From there Bigger goes to level 1, normal, at its size.
        await altKey(page, 'M');
        seen = await look(page, index);
        assert.deepEqual([seen.level, seen.outer.slice(2)], [1, [704, 586]]);
        await page.close();
    });

    it('follows the viewport while maximised', async () => {
        const {page, index} = await freshWindow();
        await altKey(page, 'M');
        await altKey(page, 'M');
        await page.setViewport({width: 640, height: 480});
        await page.waitForFunction((i) => globalThis.__windows[i].element.shadowRoot
            .querySelector('.window').getBoundingClientRect().width === 640, {timeout: 5000}, index);
        const seen = await look(page, index);
        assert.deepEqual(seen.outer, [0, 0, 640, 480]);
        assert.deepEqual(seen.outerTwips, [640 * 15, 480 * 15]);
        assertPanelInCorner(seen);
        await page.close();
    });

    it('leaves access keys typed into the host page alone', async () => {
        const {page, index} = await freshWindow();
        await page.evaluate(() => {
            const field = document.createElement('input');
            field.id = 'host';
            document.body.prepend(field);
            globalThis.__hostKeys = 0;
            document.addEventListener('keydown', (e) => { if (e.altKey && e.key !== 'Alt' && !e.defaultPrevented) globalThis.__hostKeys++; });
        });
        await page.focus('#host');
        await altKey(page, 'J');
        const seen = await look(page, index);
        assert.equal(seen.walker.JumpRequest, false);
        assert.equal(await page.evaluate(() => globalThis.__hostKeys), 1);
        await page.close();
    });
});
