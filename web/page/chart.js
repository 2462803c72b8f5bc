// A save's chart: a bar pair per character, talk above battle, the figure
// at each bar's end.  The figures come from the program's decoder, never
// from the report's text.  The chart is an image whose text alternative
// (its <title>) gives every name and figure, in the page's language.
'use strict';

const sjis = new TextDecoder('shift_jis');

// The counters are single bytes, so every chart shares one scale.
const kMaxPoints = 255;

const kSvgNS = 'http://www.w3.org/2000/svg';

function svg(name, attributes, content) {
  const element = document.createElementNS(kSvgNS, name);
  for (const [key, value] of Object.entries(attributes)) {
    element.setAttribute(key, value);
  }
  if (content !== undefined) element.textContent = content;
  return element;
}

// Charts made so far, for ids of their own.
let chartCount = 0;

// The chart of `save` ({names: Shift-JIS bytes, talk, battle}, as the
// worker sends it).
function chart(save) {
  const labelWidth = 96;
  const barSpan = 200;
  const rowHeight = 34;
  const top = 22;
  const width = labelWidth + barSpan + 40;
  const height = top + rowHeight * 4 + 4;
  const id = `chart-${++chartCount}`;
  const root = svg('svg', {
    class: 'chart',
    viewBox: `0 0 ${width} ${height}`,
    width,
    height,
    role: 'img',
    'aria-labelledby': `${id}-title`,
  });
  const names = save.names.map((bytes) => sjis.decode(bytes));
  const title = svg('title', { id: `${id}-title` });
  root.append(title);
  const legend = svg('g', { 'aria-hidden': 'true' });
  const talkLegend = svg('text', { class: 'legend talk-legend', x: labelWidth + 14, y: 13 });
  const battleLegend = svg('text', { class: 'legend battle-legend', x: labelWidth + 74, y: 13 });
  legend.append(svg('rect', { class: 'talk', x: labelWidth, y: 4, width: 10, height: 10 }), talkLegend);
  legend.append(svg('rect', { class: 'battle', x: labelWidth + 60, y: 4, width: 10, height: 10 }), battleLegend);
  root.append(legend);
  names.forEach((name, k) => {
    const y = top + rowHeight * k;
    const row = svg('g', { class: 'character', 'aria-hidden': 'true' });
    row.append(svg('text', { class: name ? 'name' : 'name unnamed', x: 0, y: y + 18 }, name || '—'));
    [['talk', save.talk[k], y + 2], ['battle', save.battle[k], y + 16]].forEach(([kind, value, barY]) => {
      const length = Math.max(1, (barSpan * Math.min(value, kMaxPoints)) / kMaxPoints);
      row.append(svg('rect', { class: kind, x: labelWidth, y: barY, width: length, height: 12 }));
      row.append(
        svg('text', { class: `value ${kind}-value`, x: labelWidth + length + 4, y: barY + 10 }, String(value)),
      );
    });
    root.append(row);
  });
  // The chart's words in the page's language: its legend and its title.
  texts.setText(talkLegend, 'talk');
  texts.setText(battleLegend, 'battle');
  texts.bind(title, 'chart', () => {
    const rows = names.map((name, k) => ({
      name: name || texts.text('unnamed'),
      talk: texts.number(save.talk[k]),
      battle: texts.number(save.battle[k]),
    }));
    title.textContent = texts.text('chartText', rows);
  });
  return root;
}
