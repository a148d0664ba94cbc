// A player file as another device exports it, for the browser tests and benchmarks to import
// through the game's own file picker.
'use strict';
const crypto = require('crypto');

// n plays over the last three weeks, of the kinds taken in turn, every fifth one left with a
// wrong line, every fourth in visual memory; the checksum line as the game writes it.
function playerFile(name, n, kinds = ['DOT 3x3'], now = Date.now()) {
  const hex = (i, salt) => (salt + i.toString(16)).padStart(32, '0');
  const iso = (ms) => new Date(ms).toISOString().replace(/\.\d+Z$/, 'Z');
  let body = 'quorvel player 2\ndevice\t' + hex(1, 'd') + '\nexported\t' + iso(now) + '\nplayer\t' + name +
    '\nscore\t' + n + '\npoints\t' + hex(1, 'd') + '\t' + n + '\n';
  for (let i = 0; i < n; i++) {
    const start = now - 21 * 86400000 + Math.floor(i * 21 * 86400000 / n);
    const left = i % 5 === 4;
    const mistakes = left ? [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2] : new Array(13).fill(0);
    const uid = crypto.createHash('md5').update(name + '/' + i).digest('hex');
    body += ['play', uid, kinds[i % kinds.length], 1 + i % 40, iso(start), iso(start + 30000), '30.5',
      left ? 2 : 4, left ? 1 : 0, i % 4 === 3 ? 10 : 0, 1, left ? 'left' : 'completed', 'drag', 'right',
      ...mistakes].join('\t') + '\n';
  }
  let h = 1469598103934665603n;  // the game's own starting value
  for (const b of Buffer.from(body, 'utf8')) h = BigInt.asUintN(64, (h ^ BigInt(b)) * 0x100000001b3n);
  const lines = body.split('\n').length - 1;
  return body + 'end\t' + lines + '\t' + h.toString(16).padStart(16, '0') + '\n';
}
module.exports = { playerFile };
