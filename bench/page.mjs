// How fast the page is ready: from opening the file in headless Chromium
// (navigation start) to the first frame drawn once the window answers
// input, RUNS times (41 by default) in a fresh browser context each, beside
// a bare page that is ready as soon as it is parsed, and one with a line of
// text, one after another in each round. Prints the medians and
// their ratios, and the median of each round's own ratio (a slow moment of
// the machine slows the pages of that round alike), and the page's size.
// For the README's performance notes.
//
// node bench/page.mjs PAGE.html [BEFORE.html]   (run by bench/page.sh, which
// builds the page; BEFORE, another build of it, is timed in the same rounds)
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// puppeteer-core as the page's tests have it.
const tests = join(dirname(fileURLToPath(import.meta.url)), '..', 'web', 'tests', 'package.json');
const puppeteer = createRequire(tests)('puppeteer-core');

const [pagePath, beforePath] = process.argv.slice(2);
const runs = Number(process.env.RUNS || 41);
const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
});

const folder = mkdtempSync(join(tmpdir(), 'quorvane-bench-'));
const barePath = join(folder, 'bare.html');
writeFileSync(barePath, '<!DOCTYPE html><title>Bare page</title><body data-ready="true">');
// The same with one line of text in the page's font: what drawing any text
// first costs, which the bare page does not pay.
const textPath = join(folder, 'text.html');
writeFileSync(textPath, '<!DOCTYPE html><title>Text page</title><body data-ready="true" ' +
                        'style="font: 8pt Arial, \'Liberation Sans\', sans-serif">Quorvane Save State Editor');

// The time of the first frame drawn once the page is ready (its body marked
// data-ready), from the start of the navigation, as the page itself sees it:
// the driver's own round trips are not counted. The mark is watched for from
// the moment the body is made, not from the end of parsing: a page may be
// ready, and drawn, before the parser has ended, and a watch begun only then
// would take a later frame for the first.
async function once(path) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
        window.readyAt = new Promise((resolve) => {
            const watch = new MutationObserver(() => {
                const body = document.body;
                if (!body) {
                    if (document.documentElement) {
                        watch.observe(document.documentElement, { childList: true });
                    }
                } else if (!body.dataset.ready) {
                    watch.observe(body, { attributes: true, attributeFilter: ['data-ready'] });
                } else {
                    watch.disconnect();
                    requestAnimationFrame(() => resolve(performance.now()));
                }
            });
            watch.observe(document, { childList: true });
        });
    });
    await page.goto(pathToFileURL(path).href);
    const ready = await page.evaluate(() => window.readyAt);
    await context.close();
    return ready;
}

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const n = sorted.length;
    return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};

// The pages timed, each once in every round: the two references, the page,
// and the page of an earlier build where one is given.
const pages = { bare: barePath, text: textPath, editor: pagePath };
if (beforePath) pages.before = beforePath;
await once(pagePath);  // warms the browser; discarded
const times = Object.fromEntries(Object.keys(pages).map((name) => [name, []]));
for (let i = 0; i < runs; i++) {
    for (const [name, path] of Object.entries(pages)) times[name].push(await once(path));
}
await browser.close();
rmSync(folder, { recursive: true, force: true });

// The median of the page's time over the reference's, and that of each
// round's own ratio.
const ratios = (page, reference) => {
    const overall = median(times[page]) / median(times[reference]);
    const rounds = median(times[page].map((time, i) => time / times[reference][i]));
    return `${overall.toFixed(2).padStart(7)}   per round ${rounds.toFixed(2)}`;
};
const ms = (name) => `${median(times[name]).toFixed(1).padStart(7)} ms`;
console.log(`median of ${runs} rounds, from opening the file to an interactive page`);
console.log(`bare page            ${ms('bare')}`);
console.log(`a line of text       ${ms('text')}`);
console.log(`quorvane-editor.html ${ms('editor')}   ${(statSync(pagePath).size / 1024).toFixed(1)} KB`);
console.log(`editor / bare        ${ratios('editor', 'bare')}`);
console.log(`editor / text        ${ratios('editor', 'text')}`);
if (beforePath) {
    console.log(`before               ${ms('before')}   ${(statSync(beforePath).size / 1024).toFixed(1)} KB`);
    console.log(`before / bare        ${ratios('before', 'bare')}`);
    console.log(`before / text        ${ratios('before', 'text')}`);
    console.log(`editor / before      ${ratios('editor', 'before')}`);
}
