// The page's script without its comments and blanks, its local names made
// short (terser, Debian's node-terser): global names stay, as the parts of
// the page call each other by them. Characters beyond ASCII are written as
// escapes: a page all in ASCII is read as 8-bit text, which the browser
// parses faster. For assemble.py.
//
// node minify.mjs < script.js > script.min.js
import { createRequire } from 'node:module';

const { minify } = createRequire('/usr/share/nodejs/')('terser');
const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
const result = await minify(Buffer.concat(chunks).toString('utf8'),
                            { toplevel: false, format: { comments: false, ascii_only: true } });
process.stdout.write(result.code);
