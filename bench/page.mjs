// How fast the page is ready: from opening the file in headless Chromium
// (navigation start) to the window built and answering input, RUNS times
// (15 by default) in a fresh browser context each, beside a bare page that
// is ready as soon as it is parsed; prints the medians, their ratio and the
// page's size. For the README's performance notes.
//
// node bench/page.mjs PAGE.html   (run by bench/page.sh, which builds it)
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// puppeteer-core as the page's tests have it.
const tests = join(dirname(fileURLToPath(import.meta.url)), '..', 'web', 'tests', 'package.json');
const puppeteer = createRequire(tests)('puppeteer-core');

const pagePath = process.argv[2];
const runs = Number(process.env.RUNS || 15);
const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run'],
});

const folder = mkdtempSync(join(tmpdir(), 'quorvane-bench-'));
const barePath = join(folder, 'bare.html');
writeFileSync(barePath, '<!DOCTYPE html><title>Bare page</title><body data-ready="true">');

async function once(path) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(pathToFileURL(path).href);
    await page.waitForSelector('body[data-ready="true"]');
    // The time the window was ready, from the start of the navigation.
    const ready = await page.evaluate(() => new Promise((resolve) => {
        requestAnimationFrame(() => resolve(performance.now()));
    }));
    await context.close();
    return ready;
}

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const n = sorted.length;
    return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};

await once(pagePath);  // warms the browser; discarded
const times = { editor: [], bare: [] };
for (let i = 0; i < runs; i++) {
    times.bare.push(await once(barePath));
    times.editor.push(await once(pagePath));
}
await browser.close();
rmSync(folder, { recursive: true, force: true });
const editor = median(times.editor);
const bare = median(times.bare);
console.log(`median of ${runs} runs, from opening the file to an interactive page`);
console.log(`bare page            ${bare.toFixed(1).padStart(7)} ms`);
console.log(`quorvane-editor.html ${editor.toFixed(1).padStart(7)} ms`);
console.log(`editor / bare        ${(editor / bare).toFixed(2).padStart(7)}`);
console.log(`page size            ${(statSync(pagePath).size / 1024).toFixed(1).padStart(7)} KB in one file`);
