// Loaded by node ahead of a WebAssembly test (node --require): holds the
// JavaScript clock at MEKKORO_FIXED_TIME, in seconds since 1970 UTC. The
// zone is node's own, from TZ.
'use strict';
const fixed = Number(process.env.MEKKORO_FIXED_TIME) * 1000;
if (!Number.isFinite(fixed)) {
    throw new Error('MEKKORO_FIXED_TIME is not a number of seconds');
}
const RealDate = Date;
class FixedDate extends RealDate {
    constructor(...args) {
        if (args.length === 0) super(fixed);
        else super(...args);
    }
    static now() { return fixed; }
}
globalThis.Date = FixedDate;
