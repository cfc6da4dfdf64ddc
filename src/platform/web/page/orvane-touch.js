// Touch, mouse and any screen size for ORVANE's page: taps, drags and the wheel on the
// screen go to the program as pointer events (the program makes keys of them through
// the commands shown); a bar of on-screen keys for the keys that have no letter on the
// screen; the device's numeric keyboard while a number is typed; the screen scaled to
// the viewport (below 1x any factor, from 1x on whole factors of device pixels), the
// side panel below the screen when the viewport is narrow; full screen by a button and
// Alt+Enter. Uses the page's canvas, queueKey, startAudio and translateKey
// (orvane-page.js, loaded before it).
'use strict';

const POINTER_PRESS = 3, POINTER_MOVE = 4, POINTER_RELEASE = 5, POINTER_WHEEL = 6;
const SCREEN_PADDING = 8;       // CSS px around the screen
const SIDE_BY_SIDE_SPARE = 24;  // CSS px the side panel needs beyond its width

const screenArea = document.getElementById('screen-area');
const sidePanel = document.getElementById('side');
const touchDevice = matchMedia('(pointer: coarse)').matches ||
                    (navigator.maxTouchPoints > 0 && !matchMedia('(pointer: fine)').matches);

// ---- On-screen keys ---------------------------------------------------------------------
// Each button's data-key names its key as the key script writes it.

const SCREEN_KEYS = [  // data-key, label, spoken name, [kind, value] as queued
  ['Enter', 'Enter', 'Enter', [BYTE, 13]], ['Esc', 'Esc', 'Escape', [BYTE, 27]],
  ['F1', 'F1', 'F1, the manual', [EXTENDED, 59]], ['Bksp', '\u232B', 'Backspace', [BYTE, 8]],
  ['Up', '\u2191', 'Up', [EXTENDED, 72]], ['Down', '\u2193', 'Down', [EXTENDED, 80]],
  ['Left', '\u2190', 'Left', [EXTENDED, 75]], ['Right', '\u2192', 'Right', [EXTENDED, 77]],
  ['Home', 'Home', 'Home', [EXTENDED, 71]], ['End', 'End', 'End', [EXTENDED, 79]],
  ['PgUp', 'PgUp', 'Page up', [EXTENDED, 73]], ['PgDn', 'PgDn', 'Page down', [EXTENDED, 81]],
  ['+', '+', 'Plus', [BYTE, 43]], ['-', '\u2212', 'Minus', [BYTE, 45]],
];
const NUMBER_KEYS = ['7', '8', '9', '4', '5', '6', '1', '2', '3', '0', '.'];

const tools = document.createElement('div');
tools.id = 'screen-tools';
const keyBar = document.createElement('div');
keyBar.id = 'key-bar';
keyBar.setAttribute('role', 'toolbar');
keyBar.setAttribute('aria-label', text.keysBar);
const numberBar = document.createElement('div');
numberBar.id = 'number-bar';
numberBar.setAttribute('role', 'toolbar');
numberBar.setAttribute('aria-label', text.digitsBar);
numberBar.classList.add('idle');
// The digits stand in the keys' place while a number is typed; the place is as high as
// the higher of the two, so the screen keeps its size.
const keyPlace = document.createElement('div');
keyPlace.id = 'key-place';
keyPlace.append(keyBar, numberBar);

function keyButton(dataKey, label, spoken, key) {
  const button = document.createElement('button');
  button.type = 'button';
  button.dataset.key = dataKey;
  button.textContent = label;
  button.title = spoken;
  button.setAttribute('aria-label', spoken);
  // The button never takes the focus from the screen or the number field.
  button.addEventListener('pointerdown', event => event.preventDefault());
  button.addEventListener('click', event => {
    event.stopPropagation();
    startAudio();
    if (page.ended) {
      location.reload();
      return;
    }
    queueKey(key[0], key[1]);
    keepFocus();
  });
  return button;
}

for (const [dataKey, label, spoken, key] of SCREEN_KEYS) keyBar.appendChild(keyButton(dataKey, label, spoken, key));
for (const digit of NUMBER_KEYS) numberBar.appendChild(keyButton(digit, digit, digit, [BYTE, digit.charCodeAt(0)]));
for (const dataKey of ['-', 'Bksp', 'Enter']) {
  const [, label, spoken, key] = SCREEN_KEYS.find(k => k[0] === dataKey);
  numberBar.appendChild(keyButton(dataKey, label, spoken, key));
}

function toolButton(id, label, action) {
  const button = document.createElement('button');
  button.type = 'button';
  button.id = id;
  button.textContent = label;
  button.addEventListener('pointerdown', event => event.preventDefault());
  button.addEventListener('click', event => {
    event.stopPropagation();
    action();
    keepFocus();
  });
  return button;
}

const keysToggle = toolButton('keys-toggle', text.keysButton, () => showKeyBar(keyPlace.hidden));
const fullScreenButton = toolButton('full-screen', text.fullScreen, toggleFullScreen);
tools.append(keysToggle, fullScreenButton);

function showKeyBar(shown) {
  keyPlace.hidden = !shown;
  keysToggle.setAttribute('aria-pressed', String(shown));
  keysToggle.title = shown ? text.hideKeys : text.showKeys;
  layoutScreen();
}

// ---- Numbers by touch ---------------------------------------------------------------------
// While the program reads a number, a field with a decimal keyboard has the focus on a
// touch device; what is typed into it goes to the program as keys.

const numberField = document.createElement('input');
numberField.id = 'number-field';
numberField.type = 'text';
numberField.inputMode = 'decimal';
numberField.autocomplete = 'off';
numberField.setAttribute('aria-label', text.numberField);
numberField.tabIndex = -1;  // focused by the program's number entry, never by Tab
numberField.addEventListener('keydown', event => {
  if (event.key === 'Tab') return;  // Tab moves the focus, as on the screen
  const translated = translateKey(event);
  if (!translated || event.isComposing) return;  // a virtual keyboard's input comes below
  event.preventDefault();
  queueKey(translated[0], translated[1]);
});
numberField.addEventListener('input', () => {
  for (const c of numberField.value) queueKey(CHARACTER, c.codePointAt(0));
  numberField.value = '';
});
numberField.addEventListener('click', event => event.stopPropagation());

let numberActive = false;
page.numberEntry = active => {
  numberActive = active;
  numberBar.classList.toggle('idle', !active);
  keyBar.classList.toggle('idle', active);
  if (active && touchDevice) numberField.focus({ preventScroll: true });
  else if (!active && document.activeElement === numberField) canvas.focus({ preventScroll: true });
  layoutScreen();
};

function keepFocus() {
  if (numberActive && touchDevice) numberField.focus({ preventScroll: true });
  else canvas.focus({ preventScroll: true });
}

screenArea.append(tools, keyPlace, numberField);

// ---- The pointer on the screen ---------------------------------------------------------------

let pressedPointer = null, lastMoved = '';

function screenPoint(event) {
  const r = canvas.getBoundingClientRect();
  const x = Math.min(WIDTH - 1, Math.max(0, Math.floor((event.clientX - r.left) * WIDTH / r.width)));
  const y = Math.min(HEIGHT - 1, Math.max(0, Math.floor((event.clientY - r.top) * HEIGHT / r.height)));
  return (x << 10) | y;
}

canvas.style.touchAction = 'none';
canvas.addEventListener('pointerdown', event => {
  if (!event.isPrimary || event.button !== 0) return;
  startAudio();
  if (page.ended) return;  // the page's own handler starts the program again
  pressedPointer = event.pointerId;
  canvas.setPointerCapture(event.pointerId);
  const at = screenPoint(event);
  lastMoved = at;
  queueKey(POINTER_PRESS, at);
});
canvas.addEventListener('pointermove', event => {
  if (event.pointerId !== pressedPointer) return;
  const at = screenPoint(event);
  if (at === lastMoved) return;
  lastMoved = at;
  queueKey(POINTER_MOVE, at);
});
function pointerUp(event) {
  if (event.pointerId !== pressedPointer) return;
  pressedPointer = null;
  queueKey(POINTER_RELEASE, screenPoint(event));
  keepFocus();
}
canvas.addEventListener('pointerup', pointerUp);
// The page's own click handler would take the focus from the number field.
canvas.addEventListener('click', event => {
  event.stopPropagation();
  keepFocus();
});
canvas.addEventListener('pointercancel', pointerUp);

// A notch is 100 pixels or 3 lines of scrolling; smaller steps add up.
let wheelRest = 0;
canvas.addEventListener('wheel', event => {
  event.preventDefault();
  wheelRest += event.deltaMode === 1 ? event.deltaY / 3 : event.deltaMode === 2 ? event.deltaY : event.deltaY / 100;
  const notches = Math.trunc(wheelRest);
  if (!notches || page.ended) return;
  wheelRest -= notches;
  queueKey(POINTER_WHEEL, 1000 + Math.max(-100, Math.min(100, notches)));
}, { passive: false });

// ---- Full screen -----------------------------------------------------------------------------

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (screenArea.requestFullscreen) {
    screenArea.requestFullscreen().catch(error => console.warn('ORVANE: no full screen:', error.message));
  }
}

// Alt+Enter toggles full screen before the page's keys see it.
window.addEventListener('keydown', event => {
  if (event.key === 'Enter' && event.altKey && !event.ctrlKey) {
    event.preventDefault();
    event.stopImmediatePropagation();
    if (!event.repeat) toggleFullScreen();
  }
}, true);

// ---- Any screen size -----------------------------------------------------------------------
// Side by side when the screen at 1x and the panel fit, else the panel below. The screen
// takes the largest size that fits beside or above the rest; at 1x and more it is a
// whole number of device pixels per pixel, so that every pixel is as wide as the next.

function layoutScreen() {
  const dpr = window.devicePixelRatio || 1;
  const full = document.fullscreenElement === screenArea;
  const viewWidth = document.documentElement.clientWidth, viewHeight = window.innerHeight;
  const narrow = !full && viewWidth < WIDTH + (sidePanel.offsetWidth || 250) + SIDE_BY_SIDE_SPARE + 2 * SCREEN_PADDING;
  document.body.classList.toggle('narrow', narrow);
  // The screen's buttons go beside it with the panel, else below it.
  const toolsPlace = full || narrow ? screenArea : sidePanel;
  if (tools.parentElement !== toolsPlace) {
    if (toolsPlace === sidePanel) sidePanel.insertBefore(tools, sidePanel.children[1] || null);
    else screenArea.insertBefore(tools, keyPlace);
  }
  const besides = full || narrow ? 0 : sidePanel.offsetWidth;
  const below = (toolsPlace === screenArea ? tools.offsetHeight + 6 : 0) +
                (keyPlace.hidden ? 0 : keyPlace.offsetHeight + 6);
  // Padding above the screen; below it the keys, or the viewport's edge.
  const width = viewWidth - besides - 2 * SCREEN_PADDING;
  const height = viewHeight - below - SCREEN_PADDING - (below ? SCREEN_PADDING : 0);
  const fit = Math.max(0.1, Math.min(width / WIDTH, height / HEIGHT));
  let deviceWidth;
  if (fit >= 1) deviceWidth = WIDTH * Math.floor(fit * dpr);
  else deviceWidth = Math.floor(WIDTH * fit * dpr);
  const cssWidth = deviceWidth / dpr;
  canvas.style.width = cssWidth + 'px';
  canvas.style.height = cssWidth * HEIGHT / WIDTH + 'px';
  // Centred on a whole device pixel.
  const spare = Math.max(0, width - cssWidth) / 2;
  canvas.style.marginLeft = Math.floor(spare * dpr) / dpr + 'px';
  page.screenScale = cssWidth / WIDTH;
}

// The page's own sizing gives way to this one.
window.removeEventListener('resize', fitScreen);
window.addEventListener('resize', layoutScreen);
document.addEventListener('fullscreenchange', layoutScreen);
showKeyBar(touchDevice);
