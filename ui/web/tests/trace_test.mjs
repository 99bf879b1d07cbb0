// The page's walker and its pictures, tick by tick, against the native
// walker-trace driven with the same orders and size steps.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import {describe, it} from 'node:test';

import {devicePlaces, readPlaces} from './device_places.mjs';
import {addWindow, browserName, missing, testFixture, trace, walkerTrace} from './harness.mjs';

const skip = missing() || (!walkerTrace || !fs.existsSync(walkerTrace) ? `no walker-trace at '${walkerTrace}'` : null);
if (skip) console.log(`skipped: ${skip}`);

const Viewport = {width: 1000, height: 800};
const Ticks = 700;
// Menu items by index: the three orders, then Smaller and Bigger.
const Jump = 0, Canon = 1, Fall = 2, Smaller = 3, Bigger = 4;
// What is chosen before which tick, and what it does to the window's
// outer size in twips (a maximised window fills the viewport).
const Script = [
    {tick: 3, item: Jump},
    {tick: 60, item: Canon},
    {tick: 61, item: Canon},
    {tick: 130, item: Bigger, outer: [10560, 8790]},
    {tick: 131, item: Fall},
    {tick: 220, item: Bigger, outer: [Viewport.width * 15, Viewport.height * 15]},
    {tick: 221, item: Jump},
    {tick: 222, item: Canon},
    {tick: 330, item: Smaller, outer: [10560, 8790]},
    {tick: 400, item: Smaller, outer: [5865, 7800]},
    {tick: 401, item: Fall},
    {tick: 520, item: Jump},
    {tick: 521, item: Jump},
];
const StartOuter = [(372 + 8) * 15, (473 + 48) * 15];  // the design client area in the page's frame

function traceArgs() {
    const args = ['--ticks', String(Ticks), '--outer', StartOuter.join(','), '--screen', String(Viewport.width * 15)];
    const orders = {[Jump]: 'jump', [Canon]: 'cannon', [Fall]: 'fall'};
    for (const step of Script) {
        args.push('--at', `${step.tick}:${step.outer ? `outer=${step.outer.join(',')}` : orders[step.item]}`);
    }
    return args;
}

const FloatFields = ['PosX', 'AreaWidth', 'AreaHeight', 'LaunchTop'];

function assertSameState(page, line) {
    const tick = line.tick;
    assert.deepEqual(page.draws, line.draws.map(Math.fround), `draws of tick ${tick}`);
    const walker = {...line.walker};
    for (const f of FloatFields) walker[f] = Math.fround(walker[f]);
    assert.deepEqual(page.walker, walker, `walker after tick ${tick}`);
    assert.deepEqual(page.stage, line.stage, `stage after tick ${tick}`);
}

describe(`web.${browserName}.trace`, {skip: skip || false}, () => {
    const fixture = testFixture();
    const lines = skip ? [] : trace(traceArgs());

    // Firefox follows the change at once; an emulated change in Chromium
    // raises no event, and the next tick finds it.
    it('moves every picture onto the new device grid when the pixel ratio changes', async () => {
        const page = await fixture.browser.newPage();
        await page.setViewport({...Viewport, deviceScaleFactor: 1});
        await page.goto(`${fixture.url}test.html`);
        await page.evaluate(`globalThis.readPlaces = ${readPlaces}`);
        const index = await addWindow(page);
        // Into the first shot, where the glow and the beam are up.
        const shot = lines.findIndex((line) => line.stage.Cannon1.Visible && line.stage.Cannon2.Visible);
        const run = (ticks) => page.evaluate((i, from, to, script) => {
            const {element, options} = globalThis.__windows[i];
            const items = element.shadowRoot.querySelectorAll('[role=menuitem]');
            for (let t = from; t <= to; t++) {
                for (const step of script) if (step.tick === t) items[step.item].click();
                options.core.tick1();
            }
            return readPlaces(element.shadowRoot, window.devicePixelRatio);
        }, index, ticks[0], ticks[1], Script);
        await run([1, shot - 1]);
        await page.setViewport({...Viewport, deviceScaleFactor: 2});
        await page.waitForFunction(() => window.devicePixelRatio === 2);
        const places = await run([shot, shot]);
        const {frame: wantFrame, ...want} = devicePlaces(lines[shot].stage, 2);
        const {frame, source, ...shown} = places;
        assert.deepEqual(shown, want);
        assert.equal(frame, wantFrame);
        await page.close();
    });

    // The page writes only what changed; what it keeps must be what a
    // whole redraw writes, tick after tick, through every mode and size
    // step, at a ratio where the frames' size changes with the box's place.
    it('leaves each tick the elements as a whole redraw places them', async () => {
        const page = await fixture.browser.newPage();
        await page.setViewport({...Viewport, deviceScaleFactor: 1.25});
        await page.goto(`${fixture.url}test.html`);
        const index = await addWindow(page);
        const differences = await page.evaluate((i, ticks, script) => {
            const {element, options} = globalThis.__windows[i];
            const shadow = element.shadowRoot;
            const items = shadow.querySelectorAll('[role=menuitem]');
            const stage = [...shadow.querySelectorAll('.client > :not(input), .client > :not(input) *')];
            const written = () => JSON.stringify(stage.map((e) =>
                [e.className, e.hidden, e.style.transform, e.style.width, e.style.height]));
            const found = [];
            for (let t = 1; t <= ticks && found.length < 3; t++) {
                for (const step of script) if (step.tick === t) items[step.item].click();
                options.core.tick1();
                const ticked = written();
                options.core.redraw();
                const redrawn = written();
                if (ticked !== redrawn) found.push({tick: t, ticked, redrawn});
            }
            return found;
        }, index, Ticks, Script);
        assert.deepEqual(differences, []);
        await page.close();
    });

    // Pictures are checked at 1, 1.5 and 2 (the 2x set from 1.5 on),
    // places alone at 1.25, where each browser picks a set of its own.
    for (const scale of [1, 2, 1.5, 1.25]) {
        it(`equals walker-trace tick by tick at device pixel ratio ${scale}`, async () => {
            const page = await fixture.browser.newPage();
            await page.setViewport({...Viewport, deviceScaleFactor: scale});
            await page.goto(`${fixture.url}test.html`);
            await page.evaluate(`globalThis.readPlaces = ${readPlaces}`);
            const index = await addWindow(page);
            const run = await page.evaluate(async (i, ticks, script) => {
                const {element, options} = globalThis.__windows[i];
                const shadow = element.shadowRoot;
                const items = shadow.querySelectorAll('[role=menuitem]');
                const scale = window.devicePixelRatio;
                const steps = [{state: options.core.state(), places: readPlaces(shadow, scale)}];
                // Frames must be decoded before they can report their source.
                await Promise.all([...shadow.querySelectorAll('img')].map((img) => img.decode().catch(() => {})));
                for (let t = 1; t <= ticks; t++) {
                    for (const step of script) if (step.tick === t) items[step.item].click();
                    options.core.tick1();
                    steps.push({state: options.core.state(), places: readPlaces(shadow, scale)});
                }
                return {scale, steps};
            }, index, Ticks, Script);
            assert.equal(run.scale, scale);
            assert.equal(run.steps.length, lines.length);
            const modes = new Set();
            for (let t = 0; t < lines.length; t++) {
                const line = lines[t];
                const {state, places} = run.steps[t];
                assertSameState(state, line);
                modes.add(line.walker.Mode);
                const expected = devicePlaces(line.stage, scale);
                const {frame, source, ...shown} = places;
                const {frame: expectedFrame, ...want} = expected;
                assert.deepEqual(shown, want, `places after tick ${t}`);
                assert.equal(frame, expectedFrame, `frame after tick ${t}`);
                if (scale !== 1.25 && frame >= 0) {
                    assert.equal(source, scale >= 1.5 ? `${frame}@2x.gif` : `${frame}.gif`, `picture after tick ${t}`);
                }
            }
            // The run went through every mode, so every branch was compared.
            assert.deepEqual([...modes].sort(), [0, 1, 2, 3, 4, 5, 6]);
            await page.close();
        });
    }
});
