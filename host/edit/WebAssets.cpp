//===- WebAssets.cpp - The files of the editor's page ---------------------===//
//
// Plain HTML, CSS and script, served from the binary: the page fetches
// nothing from anywhere else.
//
//===----------------------------------------------------------------------===//
#include "edit/EditServer.h"

namespace zol::edit {

// Holds the browser side of the editor as three raw strings: a markup frame, its style sheet and
// the script that fills the frame. On loading, the script fetches the diagram, lists its blocks
// and connections, and opens a block on a click. Actions on the controls are then posted to the
// server, and the state in the answer is shown again, so the edited values live in the server and
// the page mainly remembers the tab, the last caret and the last button. Ids, class names and
// control kinds tie the strings to each other and to DiagramEditor's JSON.
const char* EditorHtml() {
  // The ZOLHTML delimiter lets quotes and parentheses stand unescaped; the text itself must not
  // contain the closing sequence. The script finds its targets by the ids file, desc, blocks,
  // connections, editor and overlay, so a renamed id needs a change there too. The script element
  // stands at the end of the body because loadDiagram runs as soon as the script is read, and the
  // elements it looks up have to exist by then. Style and script are linked, not written inline,
  // since the Content-Security-Policy that the server sends does not allow inline code.
  return R"ZOLHTML(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>zolsim edit</title>
<link rel="stylesheet" href="/editor.css">
</head>
<body>
<header><span class="app">zolsim edit</span><span id="file"></span><span id="desc"></span></header>
<main>
  <nav>
    <h2>Blocks</h2>
    <ul id="blocks"></ul>
    <h2>Connections</h2>
    <table id="connections"><thead><tr><th>From</th><th>Output</th><th>To</th><th>Input</th></tr></thead><tbody></tbody></table>
  </nav>
  <section id="editor">
    <p class="hint">Choose a block to edit its parameters.</p>
  </section>
</main>
<div id="overlay" hidden></div>
<script src="/editor.js"></script>
</body>
</html>
)ZOLHTML";
}

// Styles both the fixed frame and the elements that the script creates. Children of .dialog are
// positioned absolutely because the script's place function gives them left, top, width and height
// in pixels; without that rule the offsets would have no effect and the controls would follow one
// another in the normal flow. Border-box sizing makes a given width include border and padding: a
// text field of 50 units is set to 95px and stays 95px wide, where the default sizing would add
// 4px of padding and 1px of border on either side and make it 105px.
const char* EditorStyle() {
  // #overlay sets display to flex, which would win over the browser's own rule for the hidden
  // attribute, so #overlay[hidden] switches it off again; without that rule the empty overlay
  // would cover the page from the start. label.opt sets a display as well, which is why the script
  // sets style.display beside hidden. A group's caption sits 8px above the frame's inner edge on
  // the sheet's background colour and so interrupts the border behind it; the two colours have to
  // stay equal. The CSS escapes for the bullet and the arrow reach the browser unchanged because a
  // raw string does not process backslashes.
  return R"ZOLCSS(
* { box-sizing: border-box; }
body { margin: 0; font: 13px/1.35 "DejaVu Sans", "Segoe UI", Arial, sans-serif;
  color: #1d2430; background: #e9edf2; }
header { display: flex; gap: 14px; align-items: baseline; padding: 8px 16px;
  background: #27364a; color: #fff; }
header .app { font-weight: bold; letter-spacing: .5px; }
header #file { font-family: "DejaVu Sans Mono", monospace; color: #cfe0ff; }
header #desc { color: #b7c3d3; }
main { display: flex; align-items: flex-start; gap: 14px; padding: 14px; }
nav { position: sticky; top: 14px; }
nav { width: 280px; flex: none; background: #fff; border: 1px solid #c5ccd6;
  border-radius: 4px; padding: 8px 10px; }
nav h2 { font-size: 12px; text-transform: uppercase; color: #5a6677;
  margin: 6px 0; letter-spacing: .6px; }
#blocks { list-style: none; margin: 0 0 10px; padding: 0; }
#blocks li { padding: 5px 7px; border-radius: 3px; cursor: pointer;
  display: flex; gap: 8px; align-items: baseline; }
#blocks li:hover { background: #eef3fa; }
#blocks li.open { background: #d8e6f8; }
#blocks .id { font-weight: bold; min-width: 44px; }
#blocks .type { font-family: "DejaVu Sans Mono", monospace; color: #34507a; }
#blocks .badge { margin-left: auto; font-size: 10px; color: #fff;
  background: #5b7fb0; border-radius: 8px; padding: 0 6px; }
#connections { border-collapse: collapse; width: 100%; font-size: 12px; }
#connections th { text-align: left; color: #5a6677; font-weight: normal;
  border-bottom: 1px solid #d5dbe3; }
#connections td { padding: 2px 4px 2px 0; border-bottom: 1px solid #eef1f4; }
#editor { flex: 1; min-width: 0; background: #fff; border: 1px solid #c5ccd6;
  border-radius: 4px; padding: 10px 14px 14px; }
#editor h1 { font-size: 15px; margin: 2px 0 8px; }
#editor h1 .type { font-family: "DejaVu Sans Mono", monospace; color: #34507a; }
#editor h1 .what { color: #5a6677; font-weight: normal; }
.hint { color: #5a6677; }
.tabs { display: flex; gap: 2px; border-bottom: 1px solid #b9c2ce; }
.tabs button { border: 1px solid #b9c2ce; border-bottom: none; background: #e4e9ef;
  padding: 5px 12px; border-radius: 4px 4px 0 0; cursor: pointer; font: inherit; }
.tabs button.active { background: #f4f4f0; font-weight: bold; position: relative; top: 1px; }
.tabs .dot { color: #c0392b; }
.sheet { background: #f4f4f0; border: 1px solid #b9c2ce; border-top: none; padding: 10px; }
.dialog { position: relative; font-size: 12px; }
.dialog > * { position: absolute; margin: 0; }
.dialog .label { white-space: normal; overflow: hidden; color: #1d2430; }
.dialog .group { border: 1px solid #a9b3c0; border-radius: 3px; }
.dialog .group > span { position: absolute; top: -8px; left: 7px; padding: 0 4px;
  background: #f4f4f0; color: #27364a; font-weight: 600; font-size: 11.5px;
  line-height: 1.2; max-width: calc(100% - 14px); }
.dialog input[type=text], .dialog textarea, .dialog select {
  font: inherit; border: 1px solid #9aa6b5; border-radius: 2px; background: #fff;
  padding: 1px 4px; }
.dialog textarea { font-family: "DejaVu Sans Mono", monospace; resize: none; }
.dialog select { padding: 0 2px; }
.dialog input:disabled, .dialog select:disabled, .dialog textarea:disabled {
  background: #e8e8e4; color: #8a8f96; border-color: #c4c9cf; }
.dialog label.opt { display: flex; align-items: center; gap: 4px; white-space: nowrap; }
.dialog button { font: inherit; border: 1px solid #8d99a8; border-radius: 3px;
  background: linear-gradient(#fdfdfd, #e3e7ec); cursor: pointer; }
.dialog button:disabled { color: #9aa0a8; cursor: default; }
.actions { display: flex; gap: 8px; margin-top: 10px; align-items: center; }
.actions button { font: inherit; padding: 4px 16px; border: 1px solid #8d99a8;
  border-radius: 3px; background: linear-gradient(#fdfdfd, #e3e7ec); cursor: pointer; }
.actions button.primary { background: linear-gradient(#4f7fc0, #345f9c); color: #fff;
  border-color: #2d5288; }
.messages { margin-top: 8px; }
.error { background: #fbe3e1; border: 1px solid #d9928b; color: #8e1f14;
  padding: 5px 8px; border-radius: 3px; margin-bottom: 4px; white-space: pre-wrap; }
.notice { background: #e2f3e4; border: 1px solid #8fc49a; color: #1f5e2b;
  padding: 5px 8px; border-radius: 3px; }
table.params { border-collapse: collapse; width: 100%; }
table.params th { text-align: left; font-weight: normal; color: #5a6677;
  border-bottom: 1px solid #cfd6df; padding: 3px 6px; }
table.params td { border-bottom: 1px solid #eceff3; padding: 3px 6px; vertical-align: top; }
table.params td.name { font-family: "DejaVu Sans Mono", monospace; font-weight: bold; }
table.params tr.changed td.name::after { content: " \2022"; color: #c0392b; }
table.params input, table.params select { font: 12px "DejaVu Sans Mono", monospace;
  width: 100%; border: 1px solid #9aa6b5; border-radius: 2px; padding: 2px 4px; }
table.params .def { color: #5a6677; font-family: "DejaVu Sans Mono", monospace; }
.menu { position: absolute; background: #fff; border: 1px solid #7d8998;
  box-shadow: 0 3px 10px rgba(0,0,0,.25); z-index: 10; min-width: 120px; }
.menu div { padding: 4px 14px; cursor: pointer; }
.menu div:hover { background: #d8e6f8; }
#overlay { position: fixed; inset: 0; background: rgba(20,30,45,.35); z-index: 20;
  display: flex; align-items: center; justify-content: center; }
#overlay[hidden] { display: none; }
.filebox { background: #f4f4f0; border: 1px solid #7d8998; border-radius: 4px;
  width: 460px; padding: 12px; box-shadow: 0 6px 24px rgba(0,0,0,.3); }
.filebox h3 { margin: 0 0 8px; font-size: 14px; }
.filebox .where { font-family: "DejaVu Sans Mono", monospace; margin-bottom: 4px; }
.filebox ul { list-style: none; margin: 0 0 8px; padding: 0; height: 180px; overflow: auto;
  background: #fff; border: 1px solid #9aa6b5; }
.filebox li { padding: 2px 8px; cursor: pointer; font-family: "DejaVu Sans Mono", monospace; }
.filebox li.dir::before { content: "\25B8 "; color: #5b7fb0; }
.filebox li:hover { background: #d8e6f8; }
.filebox .row { display: flex; gap: 6px; align-items: center; margin-bottom: 6px; }
.filebox .row label { width: 90px; }
.filebox .row input, .filebox .row select { flex: 1; font: inherit; }
.filebox .buttons { display: flex; justify-content: flex-end; gap: 8px; }
.filebox .buttons button { font: inherit; padding: 3px 14px; }
)ZOLCSS";
}

// The show function is the centre of the script. It stores the server's answer in state, builds
// the controls anew when asked to or when the block or tab changed, and otherwise updates the
// existing elements, so focus and typing survive an answer. A dialog's text field is rewritten
// only when its value differs from the answer. If the answer holds menu or saveDialog, the user's
// choice goes out as the same button click with menuChoice or file added. apply shows its result,
// reloads the diagram, which rebuilds the block list, and calls show again to mark the open block
// in the new list.
const char* EditorScript() {
  // place multiplies dialog units by 1.9, so x 100 becomes 190px; droplists and combos get a fixed
  // 12 units, 22.8px, whatever height the dialog gives. In the save dialog filterIndex counts from
  // 1 and selectedIndex from 0, hence the minus 1 on opening and the plus 1 on saving. A pattern
  // such as *.csv loses its star, and .csv is compared with the end of the lower-cased file name.
  // clickButton adds the last caret only when it belongs to the same page. A select in the
  // parameter table sends the choice's position as text, so the second choice goes out as 1.
  return R"ZOLJS(
'use strict';
// Dialog units to pixels (MS Sans Serif 8 at 96 dpi, with room for the
// page's font).
const SX = 1.9, SY = 1.9;
let diagram = null, state = null, tab = 0, lastEdit = null, lastClick = null;

async function call(path, body) {
  const r = await fetch(path, body === undefined ? {} : {
    method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify(body)});
  return r.json();
}

function el(tag, attrs, ...kids) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === 'class') e.className = v;
    else if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
    else e.setAttribute(k, v);
  }
  for (const k of kids) e.append(k);
  return e;
}

async function loadDiagram() {
  diagram = await call('/api/diagram');
  document.getElementById('file').textContent = diagram.file;
  document.getElementById('desc').textContent = diagram.description || '';
  const ul = document.getElementById('blocks');
  ul.replaceChildren();
  for (const b of diagram.blocks) {
    const li = el('li', {'data-block': b.id, title: b.category,
                         onclick: () => openBlock(b.id)},
                  el('span', {class: 'id'}, b.id),
                  el('span', {class: 'type'}, b.type));
    if (b.pages) li.append(el('span', {class: 'badge'}, 'pages'));
    ul.append(li);
  }
  const tb = document.querySelector('#connections tbody');
  tb.replaceChildren();
  for (const c of diagram.connections)
    tb.append(el('tr', {}, el('td', {}, c.from), el('td', {}, c.output),
                 el('td', {}, c.to), el('td', {}, c.input)));
}

async function openBlock(id) {
  tab = 0;
  show(await call('/api/open', {block: id}), true);
}

function show(s, rebuild) {
  state = s;
  for (const li of document.querySelectorAll('#blocks li'))
    li.classList.toggle('open', li.dataset.block === s.block);
  const ed = document.getElementById('editor');
  if (!s.open) { ed.replaceChildren(el('p', {class: 'hint'}, 'Choose a block.')); return; }
  const tabs = s.pages.map(p => p.title).concat(['Parameters']);
  if (tab >= tabs.length) tab = 0;
  if (rebuild || !ed.querySelector('.sheet') ||
      ed.dataset.block !== s.block || ed.dataset.tab !== String(tab)) {
    ed.dataset.block = s.block;
    ed.dataset.tab = String(tab);
    const bar = el('div', {class: 'tabs'});
    tabs.forEach((t, i) => {
      const b = el('button', {class: i === tab ? 'active' : '', 'data-tab': t,
                              onclick: () => { tab = i; show(state, true); }}, t);
      bar.append(b);
    });
    const sheet = el('div', {class: 'sheet'});
    ed.replaceChildren(
        el('h1', {}, s.block + ' ', el('span', {class: 'type'}, s.type),
           el('span', {class: 'what'}, ' \u2014 ' + s.description)),
        bar, sheet,
        el('div', {class: 'actions'},
           el('button', {class: 'primary', id: 'apply', onclick: apply}, 'Apply'),
           el('button', {id: 'revert', onclick: revert}, 'Revert')),
        el('div', {class: 'messages'}));
    if (tab < s.pages.length) buildDialog(sheet, s.pages[tab].dialog, tab);
    else buildParams(sheet);
  }
  if (tab < s.pages.length) updateDialog(s.pages[tab].dialog);
  else updateParams();
  const buttons = document.querySelectorAll('.tabs button');
  tabs.forEach((t, i) => {
    const dirty = i < s.pages.length ? s.pages[i].dirty
                                     : s.params.some(p => p.changed);
    buttons[i].replaceChildren(t, dirty ? el('span', {class: 'dot'}, ' \u2022') : '');
  });
  const msg = ed.querySelector('.messages');
  msg.replaceChildren();
  for (const e of s.errors || []) msg.append(el('div', {class: 'error'}, e));
  if (s.notice) msg.append(el('div', {class: 'notice'}, s.notice));
  if (s.menu) showMenu(s.menu);
  if (s.saveDialog) showSaveDialog(s.saveDialog);
}

function place(e, c) {
  e.style.left = (c.x * SX) + 'px';
  e.style.top = (c.y * SY) + 'px';
  e.style.width = (c.w * SX) + 'px';
  if (c.kind !== 'droplist' && c.kind !== 'combo') e.style.height = (c.h * SY) + 'px';
  else e.style.height = Math.max(12, 12) * SY + 'px';
}

function buildDialog(sheet, d, page) {
  const box = el('div', {class: 'dialog', 'data-page': page});
  box.style.width = d.width * SX + 'px';
  box.style.height = d.height * SY + 'px';
  for (const c of d.controls) {
    let e;
    const send = (action, extra) => event(Object.assign(
        {page, control: c.id, action}, extra || {}));
    switch (c.kind) {
      case 'label': e = el('div', {class: 'label'}); break;
      case 'group': e = el('div', {class: 'group'}, el('span', {})); break;
      case 'edit': case 'multiline': {
        e = c.kind === 'edit' ? el('input', {type: 'text'}) : el('textarea', {});
        const caret = () => { lastEdit = {page, id: c.id, s: e.selectionStart, e: e.selectionEnd}; };
        e.addEventListener('input', () => { caret();
          send('edit', {text: e.value, selStart: e.selectionStart, selEnd: e.selectionEnd}); });
        for (const ev of ['keyup', 'mouseup', 'select', 'blur']) e.addEventListener(ev, caret);
        break;
      }
      case 'droplist': case 'combo':
        e = el('select', {});
        e.addEventListener('change', () => send('select', {index: e.selectedIndex}));
        break;
      case 'check': case 'radio': {
        const input = el('input', {type: c.kind === 'check' ? 'checkbox' : 'radio'});
        input.addEventListener('change', () => send('check', {checked: input.checked}));
        e = el('label', {class: 'opt'}, input, el('span', {}));
        break;
      }
      case 'button':
        e = el('button', {type: 'button'});
        e.addEventListener('click', () => clickButton(page, c.id));
        break;
    }
    e.dataset.control = c.id;
    e.dataset.kind = c.kind;
    place(e, c);
    box.append(e);
  }
  sheet.append(box);
}

function updateDialog(d) {
  const box = document.querySelector('.dialog');
  if (!box) return;
  for (const c of d.controls) {
    const e = box.querySelector(`[data-control="${c.id}"]`);
    if (!e) continue;
    e.hidden = !c.visible;
    e.style.display = c.visible ? '' : 'none';
    switch (c.kind) {
      case 'label': e.textContent = c.text; break;
      case 'group': e.firstChild.textContent = c.text; e.firstChild.title = c.text; break;
      case 'edit': case 'multiline':
        e.disabled = !c.enabled;
        if (e.value !== c.text) {
          e.value = c.text;
          if (d.focus === c.id) { e.focus(); e.setSelectionRange(c.selStart, c.selEnd);
            lastEdit = {page: Number(box.dataset.page), id: c.id, s: c.selStart, e: c.selEnd}; }
        }
        break;
      case 'droplist': case 'combo': {
        const texts = Array.from(e.options).map(o => o.text);
        if (JSON.stringify(texts) !== JSON.stringify(c.entries))
          e.replaceChildren(...c.entries.map(t => el('option', {}, t)));
        e.selectedIndex = c.selection;
        e.disabled = !c.enabled;
        break;
      }
      case 'check': case 'radio':
        e.firstChild.checked = c.checked;
        e.firstChild.disabled = !c.enabled;
        e.lastChild.textContent = c.text;
        break;
      case 'button':
        e.textContent = c.text;
        e.disabled = !c.enabled;
        break;
    }
  }
}

async function event(body) { show(await call('/api/event', body)); }

function clickButton(page, id, extra) {
  lastClick = {page, id};
  const body = Object.assign({page, control: id, action: 'click'}, extra || {});
  if (lastEdit && lastEdit.page === page)
    Object.assign(body, {caretControl: lastEdit.id, selStart: lastEdit.s, selEnd: lastEdit.e});
  return event(body);
}

function closeMenu() { for (const m of document.querySelectorAll('.menu')) m.remove(); }

function showMenu(menu) {
  closeMenu();
  const page = tab;
  const button = document.querySelector(`.dialog [data-control="${menu.control}"]`);
  const r = button.getBoundingClientRect();
  const m = el('div', {class: 'menu'});
  menu.items.forEach((t, i) => m.append(el('div', {onclick: (ev) => {
    ev.stopPropagation(); closeMenu(); clickButton(page, menu.control, {menuChoice: i}); }}, t)));
  document.body.append(m);
  m.style.left = (window.scrollX + r.left + r.width / 2 - m.offsetWidth / 2) + 'px';
  m.style.top = (window.scrollY + r.bottom + 2) + 'px';
  setTimeout(() => document.addEventListener('click', closeMenu, {once: true}), 0);
}

async function showSaveDialog(req) {
  const page = tab;
  const ov = document.getElementById('overlay');
  let folder = '';
  const where = el('div', {class: 'where'});
  const list = el('ul', {});
  const name = el('input', {type: 'text', id: 'save-name'});
  name.value = req.fileName.split('/').pop();
  const filter = el('select', {id: 'save-filter'},
      ...req.filters.map(f => el('option', {}, f.description)));
  filter.selectedIndex = req.filterIndex - 1;
  async function browse(f) {
    const r = await call('/api/files?folder=' + encodeURIComponent(f));
    if (r.error) return;
    folder = r.folder;
    where.textContent = 'project/' + folder;
    const pat = req.filters[filter.selectedIndex].pattern.replace('*', '');
    list.replaceChildren(
        ...(folder ? [el('li', {class: 'dir', onclick: () => browse(folder + '/..')}, '..')] : []),
        ...r.folders.map(d => el('li', {class: 'dir', onclick: () => browse((folder ? folder + '/' : '') + d)}, d)),
        ...r.files.filter(n => n.toLowerCase().endsWith(pat)).map(n =>
            el('li', {onclick: () => { name.value = n; }}, n)));
  }
  filter.addEventListener('change', () => browse(folder));
  const button = lastClick.id;
  const done = () => { ov.hidden = true; ov.replaceChildren(); };
  const save = () => {
    done();
    const path = (folder ? folder + '/' : '') + name.value;
    clickButton(page, button, {file: {path, filter: filter.selectedIndex + 1}});
  };
  ov.replaceChildren(el('div', {class: 'filebox'},
      el('h3', {}, req.title), where, list,
      el('div', {class: 'row'}, el('label', {}, 'File name:'), name),
      el('div', {class: 'row'}, el('label', {}, 'Save as type:'), filter),
      el('div', {class: 'buttons'},
         el('button', {id: 'save-ok', onclick: save}, 'Save'),
         el('button', {onclick: done}, 'Cancel'))));
  ov.hidden = false;
  await browse('');
}

function buildParams(sheet) {
  const t = el('table', {class: 'params'},
      el('thead', {}, el('tr', {}, el('th', {}, 'Parameter'), el('th', {}, 'Value'),
                                el('th', {}, 'Description'), el('th', {}, 'Default'))),
      el('tbody', {}));
  for (const p of state.params) {
    let input;
    if (p.choices && p.choices.length) {
      input = el('select', {});
      const opts = p.choices.map((c, i) => el('option', {value: String(i)}, i + ': ' + c));
      input.append(...opts);
      input.addEventListener('change', async () =>
          show(await call('/api/param', {name: p.name, text: input.value})));
    } else {
      input = el('input', {type: 'text'});
      input.addEventListener('change', async () =>
          show(await call('/api/param', {name: p.name, text: input.value})));
    }
    input.dataset.param = p.name;
    if (p.name === 'ID') input.disabled = true;
    t.tBodies[0].append(el('tr', {'data-param': p.name},
        el('td', {class: 'name'}, p.name), el('td', {}, input),
        el('td', {}, p.description || ''), el('td', {class: 'def'}, p.default || '')));
  }
  sheet.append(t);
}

function updateParams() {
  for (const p of state.params) {
    const row = document.querySelector(`table.params tr[data-param="${p.name}"]`);
    if (!row) continue;
    row.classList.toggle('changed', p.changed);
    const input = row.querySelector('[data-param]');
    if (input.tagName === 'SELECT') {
      const i = Number(p.text);
      input.selectedIndex = Number.isInteger(i) && p.text !== '' ? i : -1;
    } else if (document.activeElement !== input) input.value = p.text;
  }
}

async function apply() {
  show(await call('/api/apply', {}), true);
  await loadDiagram();
  show(state);
}
async function revert() { show(await call('/api/revert', {}), true); }

loadDiagram();
)ZOLJS";
}

}  // namespace zol::edit
