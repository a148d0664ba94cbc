// The adult's report and worksheets as print pages, fetched only when an adult asks for one.
// The game hands over a document with every figure worked out and every text in the reader's
// language; this lays it out as pages of a fixed size (A4, or Letter where the reader's region
// uses it), in an iframe of its own whose print() brings up the browser's dialog, where "Save
// as PDF" gives the file.
'use strict';
(function() {
  const INK = '#1d3557', MUTED = '#737885', TRACK = '#e6e0d4', DONE = '#5cc46b', DAY = '#3b87ff',
    MEMORY = '#f28c26', LINE = '#1f52c7', BOXEDGE = '#9e9e9e', RULE = '#b3b3b3';

  const esc = (s) => String(s).replace(/[&<>"]/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;'})[c]);
  const fill = (t, values) => t.replace(/\{(\w+)\}/g, (m, k) => (k in values ? values[k] : m));

  // Regions whose paper is US Letter; everywhere else A4.
  const LETTER = new Set(['US', 'CA', 'MX', 'PH', 'CL', 'CO', 'VE', 'PR', 'GT', 'CR', 'PA', 'DO', 'SV', 'NI']);
  function readerPaper() {
    const tag = (navigator.languages && navigator.languages[0]) || navigator.language || '';
    const region = (tag.split('-')[1] || '').toUpperCase();
    return LETTER.has(region) ? 'letter' : 'a4';
  }
  const PAPER = {a4: [210, 297], letter: [215.9, 279.4]};  // mm, upright

  function documentHtml(title, wMm, hMm, css, pages) {
    return '<!doctype html><html><head><meta charset="utf-8"><title>' + esc(title) + '</title><style>' +
      '@page{size:' + wMm + 'mm ' + hMm + 'mm;margin:0}' +
      '*{box-sizing:border-box}html,body{margin:0;padding:0}' +
      'body{font-family:"Liberation Sans",Arial,sans-serif;color:' + INK + ';-webkit-print-color-adjust:exact;print-color-adjust:exact}' +
      '.page{position:relative;width:' + wMm + 'mm;height:' + hMm + 'mm;overflow:hidden;break-after:page;page-break-after:always}' +
      '.page:last-child{break-after:auto;page-break-after:auto}' +
      '@media screen{.page{outline:1px solid #ccc;margin-bottom:4mm}}' + css +
      '</style></head><body>' + pages.join('') + '</body></html>';
  }

  // ---- the report ----

  const PT = 25.4 / 72;  // mm per point
  const REPORT_CSS =
    '.in{position:absolute;left:17mm;right:17mm;top:17mm;bottom:25mm}' +
    '.foot{position:absolute;left:17mm;right:17mm;bottom:12mm;border-top:0.6pt solid ' + TRACK + ';' +
      'padding-top:3pt;font-size:8pt;color:' + MUTED + ';display:flex;justify-content:space-between}' +
    'h1{font-size:20pt;margin:0 0 6pt}h2{font-size:16pt;margin:0 0 4pt;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}' +
    'h3{font-size:13pt;margin:14pt 0 4pt}h4{font-size:11pt;margin:10pt 0 3pt}' +
    '.m{color:' + MUTED + '}.hd p{margin:0;font-size:10.5pt;color:' + MUTED + '}' +
    '.note{font-size:9pt;color:' + MUTED + ';margin:0 0 6pt}.small{font-size:8.5pt;color:' + MUTED + ';margin:0 0 1pt}' +
    '.kinds{border-collapse:collapse;font-size:10.5pt}.kinds td{padding:2pt 6pt 2pt 0}.kinds th{font-size:8.5pt;font-weight:normal;color:' + MUTED + ';text-align:right;padding:0 0 0 10pt}' +
    '.bar{width:210pt;height:11pt;border-radius:5.5pt;background:' + TRACK + ';position:relative}' +
    '.bar i{position:absolute;left:0;top:0;bottom:0;border-radius:5.5pt;background:' + DONE + '}' +
    '.r{text-align:right}.b{font-weight:bold}' +
    '.plays{border-collapse:collapse;font-size:7pt;width:100%;table-layout:fixed}' +
    '.plays th{text-align:left;color:' + MUTED + ';height:16.5pt}.plays td{height:14.5pt;white-space:nowrap;overflow:hidden;padding:0}' +
    '.plays tr:nth-child(even) td{background:#f5f2eb}' +
    '.mk p{margin:0 0 2pt 12pt;font-size:10pt}.goal{margin:0 0 12pt}.goal b{font-size:11pt}' +
    '.gbar{display:inline-block;vertical-align:middle;width:160pt;height:9pt;border-radius:4.5pt;background:' + TRACK + ';position:relative;margin:3pt 12pt 0 12pt}' +
    '.gbar i{position:absolute;left:0;top:0;bottom:0;border-radius:4.5pt;background:' + DONE + '}' +
    '.case{border-collapse:collapse;font-size:8pt;width:100%;table-layout:fixed}.case th{font-size:7.5pt;color:' + MUTED + ';text-align:left;height:16.5pt;overflow:hidden}' +
    '.case td{height:14.5pt;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}.case tr:nth-child(even) td{background:#f5f2eb}';

  function dayChart(p, L) {
    const w = 499, h = 100, x0 = 30, step = (w - x0) / Math.max(p.days.length, 1);
    let s = '<svg width="' + w + 'pt" height="' + (h + 24) + 'pt" viewBox="0 0 ' + w + ' ' + (h + 24) + '">';
    for (const pct of [0, 50, 100]) {
      const y = h - h * pct / 100 + 2;
      s += '<rect x="' + x0 + '" y="' + y + '" width="' + (w - x0) + '" height="0.6" fill="' + TRACK + '"/>' +
        '<text x="' + (x0 - 4) + '" y="' + (y + 3) + '" font-size="8" text-anchor="end" fill="' + MUTED + '">' + esc(fill(L.percent, {n: pct})) + '</text>';
    }
    p.days.forEach((d, i) => {
      const x = x0 + step * i;
      if (d.accuracy !== null) {
        const bh = Math.max(1.5, h * d.accuracy);
        s += '<rect class="daybar" x="' + (x + 1.5) + '" y="' + (h + 2 - bh) + '" width="' + (step - 3) + '" height="' + bh + '" rx="2" fill="' + DAY + '"/>';
      }
      if (d.plays > 0)
        s += '<text x="' + (x + step / 2) + '" y="' + (h + 10) + '" font-size="7" text-anchor="middle" fill="' + MUTED + '">' + d.plays + '</text>';
      if (i % 7 === 0 || i + 1 === p.days.length)
        s += '<text x="' + x + '" y="' + (h + 21) + '" font-size="7.5" fill="' + MUTED + '">' + esc(d.day) + '</text>';
    });
    return s + '</svg>';
  }

  function memoryChart(p) {
    const h = 56, w = 499;
    let s = '<svg width="' + w + 'pt" height="' + (h + 46) + 'pt" viewBox="0 0 ' + w + ' ' + (h + 46) + '">';
    p.memory.forEach((m, i) => {
      const x = 30 + 80 * i, base = h + 16;
      s += '<rect x="' + x + '" y="' + base + '" width="40" height="0.6" fill="' + TRACK + '"/>';
      if (m.accuracy !== null) {
        const bh = Math.max(1.5, h * m.accuracy);
        s += '<rect x="' + x + '" y="' + (base - bh) + '" width="40" height="' + bh + '" rx="3" fill="' + MEMORY + '"/>' +
          '<text x="' + x + '" y="' + (base - bh - 4) + '" font-size="9" font-weight="bold" fill="' + INK + '">' + esc(m.percent) + '</text>';
      }
      s += '<text x="' + (x + 8) + '" y="' + (base + 13) + '" font-size="9" fill="' + MUTED + '">' + esc(m.label) + '</text>' +
        '<text x="' + x + '" y="' + (base + 25) + '" font-size="8" fill="' + MUTED + '">' + esc(m.plays) + '</text>';
    });
    return s + '</svg>';
  }

  function header(lines) {
    return '<div class="hd">' + lines.map((l) => '<p>' + esc(l) + '</p>').join('') + '</div>';
  }

  function summaryPage(d, p) {
    const L = d.labels;
    let s = '<h1>' + esc(L.report) + '</h1><h2 class="name">' + esc(p.name) + '</h2>' + header(p.header);
    s += '<h3>' + esc(L.perKind) + '</h3><table class="kinds"><tr><td></td><td></td><th style="text-align:left;padding-left:0">' +
      esc(L.of40) + '</th><th>' + esc(L.medianTime) + '</th><th>' + esc(L.medianDrawing) + '</th></tr>';
    for (const k of p.kinds)
      s += '<tr class="kind"><td style="width:64pt">' + esc(k.label) + '</td><td><div class="bar">' +
        (k.completed > 0 ? '<i style="width:' + Math.max(11, 210 * k.completed / 40) + 'pt"></i>' : '') +
        '</div></td><td class="b">' + k.completed + '</td><td class="r">' + esc(k.median) + '</td><td class="r">' + esc(k.drawing) + '</td></tr>';
    s += '</table><h3>' + esc(p.dayHeading) + '</h3><p class="note">' + esc(L.dayNote) + '</p>' + dayChart(p, L);
    s += '<p style="font-size:10.5pt;margin:4pt 0 0">' + esc(p.recent) + '</p>';
    s += '<h3>' + esc(L.memoryHeading) + '</h3><p class="note">' + esc(L.memoryNote) + '</p>' + memoryChart(p);
    s += '<h4>' + esc(L.meaningHeading) + '</h4>' + d.meaning.map((m) => '<p class="small">' + esc(m) + '</p>').join('');
    return s;
  }

  function mistakePage(d, p) {
    const L = d.labels;
    let s = '<h2 style="font-size:12pt">' + esc(fill(L.mistakesTitle, {name: p.name})) + '</h2>' +
      '<p class="note" style="margin:0">' + esc(L.mistakesNote1) + '</p><p class="note" style="margin-bottom:14pt">' + esc(L.mistakesNote2) + '</p>';
    for (const k of p.mistakes)
      s += '<div class="mk"><b style="font-size:11pt;display:inline-block;width:80pt">' + esc(k.label) + '</b><span class="note">' + esc(k.count) + '</span>' +
        k.lines.map((l) => '<p>' + esc(l) + '</p>').join('') + '</div><div style="height:12pt"></div>';
    s += '<h4>' + esc(L.mistakesMeaning) + '</h4>' + d.mistakesMeaning.map((m) => '<p class="small">' + esc(m) + '</p>').join('');
    return s;
  }

  function goalsPage(d, p) {
    let s = '<h2 style="font-size:12pt">' + esc(fill(d.labels.goalsTitle, {name: p.name})) + '</h2>' +
      d.goalsNote.map((n) => '<p class="note" style="margin:0 0 1pt">' + esc(n) + '</p>').join('') + '<div style="height:12pt"></div>';
    for (const g of p.goals)
      s += '<div class="goal"><b>' + esc(g.words) + '</b><br><span class="gbar">' +
        (g.done > 0 ? '<i style="width:' + Math.max(9, 160 * g.done) + 'pt"></i>' : '') + '</span>' +
        '<span style="font-size:10pt' + (g.met ? ';font-weight:bold' : '') + '">' + esc(g.line) + '</span></div>';
    return s;
  }

  // Column widths as the desktop table sets them, in points of the 499 across.
  const COLS = [78, 44, 33, 48, 48, 38, 35, 39, 36, 46, 54];
  function tablePage(d, p, rows, more) {
    const L = d.labels;
    let s = '<div style="display:flex;justify-content:space-between;align-items:baseline;height:24pt">' +
      '<b style="font-size:12pt;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;max-width:229pt">' +
      esc(fill(more ? L.tableMore : L.table, {name: p.name})) + '</b><span style="font-size:7pt;color:' + MUTED + '">' + esc(L.how) + '</span></div>';
    s += '<table class="plays"><colgroup>' + COLS.map((w) => '<col style="width:' + w + 'pt">').join('') + '</colgroup><tr>' +
      d.heads.map((h) => '<th>' + esc(h) + '</th>').join('') + '</tr>';
    for (const r of rows) s += '<tr>' + r.map((c) => '<td>' + esc(c) + '</td>').join('') + '</tr>';
    return s + '</table>';
  }

  function caseloadPages(d, rowsFirst, rows) {
    const L = d.labels, kinds = d.caseKinds, out = [];
    const widths = '<colgroup><col style="width:110pt"><col style="width:36pt">' +
      kinds.map(() => '<col>').join('') + '<col style="width:52pt"><col style="width:64pt"></colgroup>';
    let i = 0;
    do {
      let s = '';
      if (i === 0)
        s += '<h1>' + esc(L.everyone) + '</h1>' + header(d.header) + '<p class="small" style="margin:4pt 0 12pt">' + esc(L.everyoneNote) + '</p>';
      else
        s += '<h2 style="font-size:12pt;margin-bottom:12pt">' + esc(L.everyoneMore) + '</h2>';
      s += '<table class="case">' + widths + '<tr><th>' + esc(L.player) + '</th><th class="r">' + esc(L.plays) + '</th>' +
        kinds.map((k) => '<th class="r">' + esc(k) + '</th>').join('') + '<th class="r">' + esc(L.accuracy) + '</th><th style="padding-left:8pt">' + esc(L.lastPlayed) + '</th></tr>';
      const n = i === 0 ? rowsFirst : rows;
      for (const p of d.players.slice(i, i + n))
        s += '<tr class="caseline"><td>' + esc(p.name) + '</td><td class="r">' + esc(p.line.plays) + '</td>' +
          kinds.map((k, j) => '<td class="r">' + esc(p.line.completed[j] || '0') + '</td>').join('') +
          '<td class="r">' + esc(p.line.accuracy) + '</td><td style="padding-left:8pt">' + esc(p.line.last) + '</td></tr>';
      out.push({whose: L.everyPlayer, html: s + '</table>'});
      i += n;
    } while (i < d.players.length);
    return out;
  }

  function reportHtml(d, paper) {
    const [w, h] = PAPER[paper];
    const heightPt = h / PT;
    // As many rows as the page holds below the title and the headings, above the foot.
    const rowsPerPage = Math.floor((heightPt - 2 * 48 - 40 - 24) / 14.5);
    const pages = d.caseload ? caseloadPages(d, rowsPerPage - 9, rowsPerPage - 3) : [];
    for (const p of d.players) {
      pages.push({whose: p.name, html: summaryPage(d, p)});
      if (p.mistakes.length) pages.push({whose: p.name, html: mistakePage(d, p)});
      if (p.goals.length) pages.push({whose: p.name, html: goalsPage(d, p)});
      let i = 0;
      do {
        pages.push({whose: p.name, html: tablePage(d, p, p.rows.slice(i, i + rowsPerPage), i > 0)});
        i += rowsPerPage;
      } while (i < p.rows.length);
    }
    const html = pages.map((pg, n) => '<section class="page"><div class="in">' + pg.html + '</div><div class="foot"><span>' +
      esc(fill(d.foot, {name: pg.whose, day: d.madeOn})) + '</span><span>' +
      esc(fill(d.pageOf, {page: n + 1, pages: pages.length})) + '</span></div></section>');
    return documentHtml(d.file || d.title, w, h, REPORT_CSS, html);
  }

  // ---- the worksheets ----

  const SHEET_CSS =
    '.t{position:absolute;white-space:nowrap;line-height:1}.box{position:absolute;border:0.35mm solid ' + RULE + '}' +
    '.grid{position:absolute;display:block}';
  const DOT = 6, GRID = 100, MARGIN = 12;  // mm

  // A kind's grid as a drawing in millimetres, gridMm across the outer edges of its dots.
  function grid(sheet, x, y, gridMm, dotMm, withPattern, cls) {
    const n = sheet.points, step = (gridMm - dotMm) / (n - 1);
    const at = (p) => [dotMm / 2 + step * ((p - 1) % n), dotMm / 2 + step * Math.floor((p - 1) / n)];
    let s = '<svg class="grid ' + cls + '" style="left:' + x + 'mm;top:' + y + 'mm" width="' + gridMm + 'mm" height="' + gridMm +
      'mm" viewBox="0 0 ' + gridMm + ' ' + gridMm + '" stroke-linecap="round">';
    for (const [a, b] of sheet.boxes) {
      const [ax, ay] = at(a), [bx, by] = at(b);
      s += '<line x1="' + ax + '" y1="' + ay + '" x2="' + bx + '" y2="' + by + '" stroke="' + BOXEDGE + '" stroke-width="' + dotMm / 15 + '"/>';
    }
    if (withPattern)
      for (const [a, b] of sheet.lines) {
        const [ax, ay] = at(a), [bx, by] = at(b);
        s += '<line x1="' + ax + '" y1="' + ay + '" x2="' + bx + '" y2="' + by + '" stroke="' + LINE + '" stroke-width="' + dotMm / 3 + '"/>';
      }
    for (let p = 1; p <= n * n; p++) {
      const [cx, cy] = at(p);
      s += '<circle class="dot" cx="' + cx + '" cy="' + cy + '" r="' + dotMm / 2 + '"/>';
    }
    return s + '</svg>';
  }
  const text = (s, x, y, pt, opts = {}) => '<div class="t' + (opts.cls ? ' ' + opts.cls : '') + '" style="left:' + x + 'mm;top:' + y + 'mm;font-size:' + pt + 'pt;' +
    (opts.bold ? 'font-weight:bold;' : '') + (opts.muted ? 'color:' + MUTED + ';' : '') +
    (opts.align ? 'transform:translateX(-' + opts.align * 100 + '%);' : '') + (opts.max ? 'max-width:' + opts.max + 'mm;overflow:hidden;text-overflow:ellipsis;' : '') + '">' + esc(s) + '</div>';

  function sheetsHtml(d) {
    const L = d.labels;
    const [h, w] = PAPER[d.paper];  // landscape, so two grids of a good size sit side by side
    const top = 36, keyCells = 15;
    const pages = [];
    // A word and the line to write on after it, the line starting wherever the word ends.
    const blank = (word, x, width) => '<div class="t" style="left:' + x + 'mm;top:' + MARGIN + 'mm;width:' + width +
      'mm;display:flex;font-size:13pt;font-weight:bold"><span>' + esc(word) + '</span><span style="flex:1;margin-left:2mm;' +
      'height:5.5mm;border-bottom:0.3mm solid ' + RULE + '"></span></div>';
    const furniture = (what) => {
      let s = d.player ? text(d.player, MARGIN, MARGIN, 15, {bold: true, max: w / 2 - 45 - MARGIN, cls: 'player'})
        : blank(L.name, MARGIN, 80);
      s += text(what, w / 2, MARGIN, 13, {bold: true, align: 0.5, cls: 'what'});
      s += blank(L.date, w - MARGIN - 58, 58);
      return s;
    };
    const notes = () => '<div class="box notes" style="left:' + MARGIN + 'mm;top:' + (top + GRID + 10) + 'mm;width:' + (w - 2 * MARGIN) +
      'mm;height:' + (h - MARGIN - 6 - (top + GRID + 10)) + 'mm">' + text(L.notes, 2.5, 2, 9, {muted: true}) + '</div>';
    for (const sh of d.sheets) {
      if (!d.memory) {
        const left = w / 4 + 4 - GRID / 2, right = w * 3 / 4 - 4 - GRID / 2;
        pages.push(furniture(sh.title) +
          text(L.look, left + GRID / 2, top - 14, 12, {muted: true, align: 0.5}) + text(L.draw, right + GRID / 2, top - 14, 12, {muted: true, align: 0.5}) +
          '<div class="box" style="left:' + (left - 6) + 'mm;top:' + (top - 6) + 'mm;width:' + (GRID + 12) + 'mm;height:' + (GRID + 12) + 'mm"></div>' +
          '<div class="box" style="left:' + (right - 6) + 'mm;top:' + (top - 6) + 'mm;width:' + (GRID + 12) + 'mm;height:' + (GRID + 12) + 'mm"></div>' +
          grid(sh, left, top, GRID, DOT, true, 'pattern') + grid(sh, right, top, GRID, DOT, false, 'empty') + notes());
      } else {
        pages.push(furniture(fill(L.lookTitle, {puzzle: sh.title})) + text(L.lookNote, w / 2, top - 14, 12, {muted: true, align: 0.5}) +
          grid(sh, (w - GRID) / 2, top, GRID, DOT, true, 'pattern'));
        pages.push(furniture(fill(L.drawTitle, {puzzle: sh.title})) + text(L.drawNote, w / 2, top - 14, 12, {muted: true, align: 0.5}) +
          grid(sh, (w - GRID) / 2, top, GRID, DOT, false, 'empty') + notes());
      }
    }
    for (let from = 0; from < d.sheets.length; from += keyCells) {
      const kTop = MARGIN + 12, cellW = (w - 2 * MARGIN) / 5, cellH = (h - kTop - MARGIN - 6) / 3, g = 36;
      let s = text(fill(L.key, {name: d.player}), MARGIN, MARGIN, 15, {bold: true, cls: 'key'});
      d.sheets.slice(from, from + keyCells).forEach((sh, at) => {
        const cx = MARGIN + cellW * (at % 5 + 0.5), cy = kTop + cellH * Math.floor(at / 5);
        s += grid(sh, cx - g / 2, cy + 4, g, 2.5, true, 'answer') + text(sh.title, cx, cy + 4 + g + 3, 9.5, {align: 0.5});
      });
      pages.push(s);
    }
    const html = pages.map((p, n) => '<section class="page">' + p +
      text(fill(L.foot, {day: d.madeOn, page: n + 1, pages: pages.length}), w / 2, h - MARGIN - 3, 7.5, {muted: true, align: 0.5}) + '</section>');
    return documentHtml(d.file || fill(L.title, {name: d.player}), w, h, SHEET_CSS, html);
  }

  // Lay the document out in the print frame; resolves with the frame once its pages are laid
  // out (fonts loaded, so that nothing moves after).
  window.qvPrintPages = function(what, data) {
    const html = what === 'worksheets' ? sheetsHtml(data) : reportHtml(data, readerPaper());
    let frame = document.getElementById('print-frame');
    if (frame) frame.remove();
    frame = document.createElement('iframe');
    frame.id = 'print-frame';
    frame.title = data.file || what;
    frame.setAttribute('aria-hidden', 'true');
    // Out of sight but laid out at its real size (a frame that is not displayed is not laid out).
    frame.style.cssText = 'position:fixed;left:-10000px;top:0;width:1200px;height:900px;border:0;visibility:hidden';
    return new Promise((resolve) => {
      frame.onload = () => {
        const doc = frame.contentDocument;
        (doc.fonts ? doc.fonts.ready : Promise.resolve()).then(() => {
          doc.body.getBoundingClientRect();  // the layout, done now rather than in the dialog
          resolve(frame);
        });
      };
      frame.srcdoc = html;
      document.body.appendChild(frame);
    });
  };
})();
