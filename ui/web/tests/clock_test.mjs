// The clock panel on a fake clock: its texts in several time zones after
// 2038, the date turning at midnight, and what typing into the boxes does.

import assert from 'node:assert/strict';
import {after, describe, it} from 'node:test';

import {addWindow, browserName, launch, missing, testFixture} from './harness.mjs';

const skip = missing();
if (skip) console.log(`skipped: ${skip}`);

// 2040-03-01 14:59:58 UTC: past 2038, where a 32-bit time_t has run out.
const Instant = Date.UTC(2040, 2, 1, 14, 59, 58);
const Zones = [
    {zone: 'Asia/Tokyo', date: '3月1日(木)', time: '  23:59:58'},
    {zone: 'America/New_York', date: '3月1日(木)', time: '  09:59:58'},
    {zone: 'Pacific/Kiritimati', date: '3月2日(金)', time: '  04:59:58'},
    {zone: 'Pacific/Pago_Pago', date: '3月1日(木)', time: '  03:59:58'},
    {zone: 'Asia/Kolkata', date: '3月1日(木)', time: '  20:29:58'},
];

function texts(page, index) {
    return page.evaluate((i) => {
        const boxes = globalThis.__windows[i].element.shadowRoot.querySelectorAll('input');
        return {date: boxes[0].value, time: boxes[1].value};
    }, index);
}

// One second on: the fake clock moves, then Timer2 ticks.
function second(page, index, seconds = 1) {
    return page.evaluate((i, n) => {
        for (let k = 0; k < n; k++) {
            globalThis.__clock[i] += 1000;
            globalThis.__windows[i].options.core.tick2();
        }
    }, index, seconds);
}

describe(`web.${browserName}.clock`, {skip: skip || false}, () => {
    // One browser per zone where the zone is the browser's own.
    const fixture = testFixture({browser: false});
    const browsers = new Map();

    // Chromium follows an emulated zone; Firefox the TZ it was started in.
    async function pageIn(zone) {
        const key = browserName === 'firefox' ? zone : 'any';
        if (!browsers.has(key)) browsers.set(key, await launch(browserName === 'firefox' ? {env: {TZ: zone}} : {}));
        const page = await browsers.get(key).newPage();
        if (browserName !== 'firefox') await page.emulateTimezone(zone);
        await page.goto(`${fixture.url}test.html`);
        return page;
    }

    after(async () => {
        for (const browser of browsers.values()) await browser.close();
    });

    for (const {zone, date, time} of Zones) {
        it(`shows the local date and time in ${zone}`, async () => {
            const page = await pageIn(zone);
            const index = await addWindow(page, {now: Instant});
            assert.deepEqual(await texts(page, index), {date, time});
            await page.close();
        });
    }

    it('turns the date at midnight and not before', async () => {
        const page = await pageIn('Asia/Tokyo');
        const index = await addWindow(page, {now: Instant});
        await second(page, index);
        assert.deepEqual(await texts(page, index), {date: '3月1日(木)', time: '  23:59:59'});
        await second(page, index);
        assert.deepEqual(await texts(page, index), {date: '3月2日(金)', time: '  00:00:00'});
        await second(page, index);
        assert.deepEqual(await texts(page, index), {date: '3月2日(金)', time: '  00:00:01'});
        await page.close();
    });

    it('keeps what is typed into the date box and overwrites the time box on the next second', async () => {
        const page = await pageIn('Asia/Tokyo');
        const index = await addWindow(page, {now: Instant - 3600 * 1000});
        const box = async (n) => page.evaluateHandle((i, k) =>
            globalThis.__windows[i].element.shadowRoot.querySelectorAll('input')[k], index, n);
        for (const n of [0, 1]) {
            const input = await box(n);
            await input.click({count: 3});
            await page.keyboard.press('End');
            await page.keyboard.type('abc');
        }
        const typed = await texts(page, index);
        assert.equal(typed.date, '3月1日(木)abc');
        assert.equal(typed.time, '  22:59:58abc');
        await second(page, index);
        assert.deepEqual(await texts(page, index), {date: '3月1日(木)abc', time: '  22:59:59'});
        await page.close();
    });
});
