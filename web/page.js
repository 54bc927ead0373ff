// quorvile in the browser: the menu bar, the canvas and every command over
// the core's module (web/module.cpp). Standard web APIs only.
//
// LIMITATIONS  Saving goes through the browser's downloads; the colour
//              entries use the browser's own colour picker.
'use strict';

// The desktop program's menu table (app/menu.cpp), put in by make_page.py.
const kMenu = @MENU_TABLE@;
// The module, base64.
const kModule = '@MODULE@';

const kWidth = 640;
const kHeight = 480;
// Every run starts with path 1, white on black. Colours are in web order,
// 0xRRGGBB, as colour inputs and the address hold them.
const kStart = Object.freeze({path: 1, background: 0x000000, drawing: 0xffffff});

// The program's state, the one record every command reads and changes.
const app = {path: kStart.path, background: kStart.background, drawing: kStart.drawing,
             ended: false};

let core = null;  // the module's exports, once it is running
let scale = 1;    // device pixels per picture pixel, a whole number
let ratioQuery = null;  // matches while the device pixel ratio stays as laid out

const canvas = document.getElementById('canvas');
const context = canvas.getContext('2d', {alpha: false});
// The picture pixel for pixel, the source of a scaled canvas and of the PNG.
const picture = document.createElement('canvas');
picture.width = kWidth;
picture.height = kHeight;
const pictureContext = picture.getContext('2d', {alpha: false});
const note = document.getElementById('note');

function Hex(rgb) {
  return rgb.toString(16).padStart(6, '0');
}

// ---- The picture -----------------------------------------------------------

// The module's canvas copy of the picture, viewed in place.
function PicturePixels() {
  const bytes = new Uint8ClampedArray(core.memory.buffer, core.quorvile_canvas_pixels(),
                                      kWidth * kHeight * 4);
  return new ImageData(bytes, kWidth, kHeight);
}

// Puts the picture on the canvas: at scale 1 each canvas pixel is a picture
// pixel; at 2 or 3 each picture pixel becomes a block of that many device
// pixels, copied with smoothing off.
function ShowPicture() {
  if (!core) return;
  if (scale === 1) {
    context.putImageData(PicturePixels(), 0, 0);
    return;
  }
  pictureContext.putImageData(PicturePixels(), 0, 0);
  context.imageSmoothingEnabled = false;
  context.drawImage(picture, 0, 0, kWidth * scale, kHeight * scale);
}

// Renders the path on show in the current colours and shows it.
function DrawPath() {
  core.quorvile_render(app.path, app.background, app.drawing);
  ShowPicture();
  canvas.setAttribute('aria-label',
                      `path ${app.path} in #${Hex(app.drawing)} on #${Hex(app.background)}`);
  WriteAddress();
}

// A length in CSS pixels as layout keeps it, a multiple of 1/64, rounded up.
function LayoutLength(css) {
  return Math.ceil(css * 64 - 1e-6) / 64;
}

// The least device row at or below y (CSS pixels) that a length layout keeps
// exactly can reach: at a ratio of 1.1, device row 33 is CSS pixel 30, while
// rows 31 and 32 fall between layout's sixty-fourths.
function DeviceRowAtOrBelow(y, ratio) {
  const first = Math.ceil(y * ratio - 1e-6);
  for (let row = first; row < first + 256; ++row) {
    const units = row / ratio * 64;
    if (Math.abs(units - Math.round(units)) < 0.02) return row;
  }
  return first;
}

// Sizes the canvas in device pixels: the whole-number scale nearest the
// device pixel ratio (1 at 1.25, 2 at 1.5 and 2, 3 at 3), never below 1, on a
// narrow screen too, where the page then scrolls: a smaller scale there
// would make its CSS size a fraction that browsers resample. Its size in CSS
// pixels is that many device pixels (rounded up to what layout keeps, so
// that the last row and column are whole), and it starts on a device pixel,
// so nothing resamples or blends it.
function Layout() {
  const ratio = window.devicePixelRatio || 1;
  const next = Math.max(1, Math.round(ratio));
  if (next !== scale || canvas.width !== kWidth * next) {
    scale = next;
    canvas.width = kWidth * scale;
    canvas.height = kHeight * scale;
    ShowPicture();
  }
  canvas.style.width = `${LayoutLength(kWidth * scale / ratio)}px`;
  canvas.style.height = `${LayoutLength(kHeight * scale / ratio)}px`;
  // Below a menu bar whose height is not a whole number of device pixels (a
  // zoom of 110 %, a larger font) it moves down to the next one.
  canvas.style.marginTop = '0px';
  const top = canvas.getBoundingClientRect().top + window.scrollY;
  const shift = DeviceRowAtOrBelow(top, ratio) / ratio - top;
  canvas.style.marginTop = `${Math.round(shift * 64) / 64}px`;
  // A new ratio (another screen, the browser's zoom) lays the page out again.
  if (ratioQuery) ratioQuery.removeEventListener('change', Layout);
  ratioQuery = matchMedia(`(resolution: ${ratio}dppx)`);
  ratioQuery.addEventListener('change', Layout);
}

// ---- The address -----------------------------------------------------------

function WriteAddress() {
  const address = `#path=${app.path}&background=${Hex(app.background)}&drawing=${Hex(app.drawing)}`;
  if (location.hash === address) return;
  try {
    history.replaceState(history.state, '', address);
  } catch (e) {
    // Where the browser refuses (a sandboxed frame), the address stays.
  }
}

// What is shown of a value the address got wrong: short, and only text.
function Quoted(text) {
  return text.length > 24 ? `${text.slice(0, 24)}...` : text;
}

// Takes the path and colours from the address. Whatever is missing keeps its
// start value; whatever is wrong takes its start value and is named in the
// note.
function ReadAddress() {
  const fields = new URLSearchParams(location.hash.replace(/^#/, ''));
  const next = {path: kStart.path, background: kStart.background, drawing: kStart.drawing};
  const wrong = [];
  const path = fields.get('path');
  if (path !== null) {
    if (/^[1-9]$/.test(path)) next.path = Number(path);
    else wrong.push(`path=${Quoted(path)} is not a path (1 to 9)`);
  }
  for (const name of ['background', 'drawing']) {
    const value = fields.get(name);
    if (value === null) continue;
    if (/^#?[0-9a-f]{6}$/i.test(value)) next[name] = parseInt(value.replace('#', ''), 16);
    else wrong.push(`${name}=${Quoted(value)} is not a colour (RRGGBB)`);
  }
  Object.assign(app, next);
  note.textContent = wrong.length ? `In the address, ${wrong.join('; ')}: the start value is shown instead.` : '';
}

// ---- The commands ----------------------------------------------------------

function Download(name, parts, type) {
  const url = URL.createObjectURL(new Blob(parts, {type}));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// "Save image..": the BMP file the desktop program saves, as N.bmp.
function Save() {
  const runs = [];
  for (let i = 0, n = core.quorvile_bmp_runs(); i < n; ++i) {
    runs.push(new Uint8Array(core.memory.buffer, core.quorvile_bmp_run(i),
                             core.quorvile_bmp_run_size(i)));
  }
  Download(`${app.path}.bmp`, runs, 'image/bmp');
}

// The same pixels through the browser's own PNG encoder.
function SavePng() {
  if (!core || app.ended) return;
  pictureContext.putImageData(PicturePixels(), 0, 0);
  const path = app.path;
  picture.toBlob(blob => {
    if (blob) Download(`${path}.png`, [blob], 'image/png');
  }, 'image/png');
}

// The browser's colour picker, set to the colour in use. Only a choice
// changes anything: a cancelled picker sends no change event.
function ChooseColour(field) {
  const picker = document.getElementById(`${field}-picker`);
  picker.value = `#${Hex(app[field])}`;
  picker.onchange = () => {
    if (app.ended || !/^#[0-9a-f]{6}$/i.test(picker.value)) return;
    app[field] = parseInt(picker.value.slice(1), 16);
    DrawPath();
  };
  try {
    picker.showPicker();
  } catch (e) {
    picker.click();  // browsers without showPicker, or where it is refused
  }
}

// "quit" ends the program as closing its window would. Where the browser
// keeps the window open (it closes only windows a script opened), the page
// says so, and a link starts the program again.
function Quit() {
  app.ended = true;
  window.close();
  if (window.closed) return;
  const line = document.createElement('p');
  line.id = 'ended';
  const again = document.createElement('a');
  again.href = location.href.split('#')[0];
  again.textContent = 'Start quorvile again';
  line.append('quorvile has ended. ', again);
  document.getElementById('program').replaceWith(line);
}

const kCommands = {
  save: Save,
  background: () => ChooseColour('background'),
  drawing: () => ChooseColour('drawing'),
  // Choosing the path on show draws it again.
  path: item => { app.path = item.path; DrawPath(); },
  quit: Quit,
};

function Run(item) {
  if (!core || app.ended) return;
  note.textContent = '';
  kCommands[item.command](item);
}

// ---- The menu bar: the menubar pattern of WAI-ARIA -------------------------
// A menu item is an element with role menuitem; one that opens a menu has
// .submenu (its role=menu element); every item knows its .menu, the menu it
// sits in, and each menu its .items and its .opener.

const menubar = document.getElementById('menubar');
menubar.items = [];

function MakeItem(text, menu) {
  const item = document.createElement('span');
  item.setAttribute('role', 'menuitem');
  item.tabIndex = -1;
  item.textContent = text;
  item.menu = menu;
  menu.items.push(item);
  return item;
}

function MakeMenu(entries, opener, holder) {
  const menu = document.createElement('div');
  menu.setAttribute('role', 'menu');
  menu.setAttribute('aria-label', opener.textContent);
  menu.hidden = true;
  menu.items = [];
  menu.opener = opener;
  opener.submenu = menu;
  opener.setAttribute('aria-haspopup', 'menu');
  opener.setAttribute('aria-expanded', 'false');
  for (const entry of entries) {
    if (entry.separator) {
      const line = document.createElement('div');
      line.setAttribute('role', 'separator');
      menu.append(line);
    } else if (entry.items) {
      const holderOfSub = document.createElement('div');
      holderOfSub.className = 'submenu';
      const item = MakeItem(entry.text, menu);
      holderOfSub.append(item);
      MakeMenu(entry.items, item, holderOfSub);
      menu.append(holderOfSub);
    } else {
      const item = MakeItem(entry.text, menu);
      item.entry = entry;
      menu.append(item);
    }
  }
  holder.append(menu);
}

function BuildMenuBar() {
  for (const title of kMenu) {
    const holder = document.createElement('div');
    holder.className = 'menu-title';
    const item = MakeItem(title.text, menubar);
    holder.append(item);
    MakeMenu(title.items, item, holder);
    menubar.append(holder);
  }
  menubar.items[0].tabIndex = 0;
}

function IsOpen(item) {
  return item.submenu && !item.submenu.hidden;
}

function Close(item) {
  if (!IsOpen(item)) return;
  for (const inner of item.submenu.items) Close(inner);
  item.submenu.hidden = true;
  item.setAttribute('aria-expanded', 'false');
}

function CloseAll() {
  for (const item of menubar.items) Close(item);
}

// Opens the menu of item and, when which is 'first' or 'last', focuses that
// entry of it. Any other open menu beside it closes.
function Open(item, which) {
  for (const other of item.menu.items) if (other !== item) Close(other);
  item.submenu.hidden = false;
  item.setAttribute('aria-expanded', 'true');
  const items = item.submenu.items;
  if (which === 'first') Focus(items[0]);
  else if (which === 'last') Focus(items[items.length - 1]);
}

function Focus(item) {
  if (item.menu === menubar) {
    for (const other of menubar.items) other.tabIndex = other === item ? 0 : -1;
  }
  item.focus();
}

// The entry count steps away in the same menu, round the ends.
function Step(item, count) {
  const items = item.menu.items;
  return items[(items.indexOf(item) + count + items.length) % items.length];
}

// The menubar entry a menu hangs from.
function TopOf(item) {
  while (item.menu !== menubar) item = item.menu.opener;
  return item;
}

// Runs an entry: a submenu opens, a command closes the menus and runs.
function Activate(item, byKeyboard) {
  if (item.submenu) {
    if (IsOpen(item) && item.menu === menubar && !byKeyboard) {
      Close(item);
      return;
    }
    Open(item, byKeyboard || item.menu !== menubar ? 'first' : null);
    if (!byKeyboard && item.menu === menubar) Focus(item);
    return;
  }
  const top = TopOf(item);
  CloseAll();
  if (byKeyboard) Focus(top);
  else if (menubar.contains(document.activeElement)) document.activeElement.blur();
  Run(item.entry);
}

function OnMenuKey(event) {
  const item = event.target;
  if (!item.menu || event.altKey || event.ctrlKey || event.metaKey) return;
  const inBar = item.menu === menubar;
  let handled = true;
  switch (event.key) {
    case 'ArrowDown':
      if (inBar) Open(item, 'first');
      else Focus(Step(item, 1));
      break;
    case 'ArrowUp':
      if (inBar) Open(item, 'last');
      else Focus(Step(item, -1));
      break;
    case 'ArrowRight':
      if (inBar) {
        Focus(Step(item, 1));
      } else if (item.submenu) {
        Open(item, 'first');
      } else {
        const next = Step(TopOf(item), 1);
        CloseAll();
        Focus(next);
        Open(next, 'first');
      }
      break;
    case 'ArrowLeft':
      if (inBar) {
        Focus(Step(item, -1));
      } else if (item.menu.opener.menu !== menubar) {
        const opener = item.menu.opener;
        Close(opener);
        Focus(opener);
      } else {
        const previous = Step(TopOf(item), -1);
        CloseAll();
        Focus(previous);
        Open(previous, 'first');
      }
      break;
    case 'Home':
    case 'End':
      Focus(item.menu.items[event.key === 'Home' ? 0 : item.menu.items.length - 1]);
      break;
    case 'Enter':
    case ' ':
      Activate(item, true);
      break;
    case 'Escape':
      if (inBar) {
        CloseAll();
      } else {
        const opener = item.menu.opener;
        Close(opener);
        Focus(opener);
      }
      break;
    case 'Tab':
      CloseAll();
      handled = false;
      break;
    default:
      // A character moves to the next entry of this menu that starts with it.
      if (event.key.length === 1 && !inBar) {
        const key = event.key.toLowerCase();
        const items = item.menu.items;
        const start = items.indexOf(item);
        for (let i = 1; i <= items.length; ++i) {
          const candidate = items[(start + i) % items.length];
          if (candidate.textContent.toLowerCase().startsWith(key)) {
            Focus(candidate);
            break;
          }
        }
      } else {
        handled = false;
      }
  }
  if (handled) {
    event.preventDefault();
    event.stopPropagation();
  }
}

function ItemOf(event) {
  const item = event.target.closest && event.target.closest('[role="menuitem"]');
  return item && item.menu ? item : null;
}

function WireMenuBar() {
  menubar.addEventListener('keydown', OnMenuKey);
  menubar.addEventListener('click', event => {
    const item = ItemOf(event);
    if (item) Activate(item, event.detail === 0);
  });
  // A mouse pointing at an entry focuses it and opens its submenu, and
  // opens a title's menu while another is open; touch and pen use taps.
  menubar.addEventListener('pointerover', event => {
    const item = ItemOf(event);
    if (!item || event.pointerType !== 'mouse') return;
    if (item.menu === menubar) {
      if (menubar.items.some(IsOpen) && !IsOpen(item)) {
        CloseAll();
        Open(item, null);
        Focus(item);
      }
      return;
    }
    for (const other of item.menu.items) if (other !== item) Close(other);
    Focus(item);
    if (item.submenu) Open(item, null);
  });
  // Anything outside the menus closes them.
  document.addEventListener('pointerdown', event => {
    if (!menubar.contains(event.target)) CloseAll();
  });
  menubar.addEventListener('focusout', event => {
    if (!menubar.contains(event.relatedTarget)) CloseAll();
  });
  // F10, or Alt pressed and released alone, moves to the menu bar and back.
  let altAlone = false;
  document.addEventListener('keydown', event => {
    altAlone = event.key === 'Alt' && !event.repeat;
    if (event.key === 'F10' && !event.altKey && !event.ctrlKey && !event.metaKey && !app.ended) {
      event.preventDefault();
      ToggleMenuBar();
    }
  });
  document.addEventListener('keyup', event => {
    if (event.key === 'Alt' && altAlone && !app.ended) {
      event.preventDefault();
      ToggleMenuBar();
    }
    altAlone = false;
  });
  window.addEventListener('blur', () => { altAlone = false; });
}

function ToggleMenuBar() {
  if (menubar.contains(document.activeElement)) {
    CloseAll();
    document.activeElement.blur();
  } else {
    Focus(menubar.items.find(item => item.tabIndex === 0) || menubar.items[0]);
  }
}

// ---- Start-up --------------------------------------------------------------

function ModuleBytes() {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(kModule);
  const text = atob(kModule);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function Started(instance) {
  core = instance.exports;
  core._initialize();
  ReadAddress();
  Layout();
  DrawPath();
}

BuildMenuBar();
WireMenuBar();
document.getElementById('png').addEventListener('click', SavePng);
window.addEventListener('resize', Layout);
// A link followed within the page, or an address edited by hand.
window.addEventListener('hashchange', () => {
  if (!core || app.ended) return;
  ReadAddress();
  DrawPath();
});
// The module is small: compiled at once, the first picture comes in the
// same task; where the browser allows only asynchronous compiling, it comes
// when that is done.
let instance = null;
try {
  instance = new WebAssembly.Instance(new WebAssembly.Module(ModuleBytes()), {});
} catch (error) {
  WebAssembly.instantiate(ModuleBytes(), {}).then(result => Started(result.instance));
}
if (instance) Started(instance);
