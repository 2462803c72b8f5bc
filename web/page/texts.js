// The page's language and every text it shows in it (the texts themselves
// are in strings.js).  A text is bound to the element that shows it: the
// binding keeps the key and the figures it was made from, so a switch of
// language writes every shown text anew, in place.  The reports are never
// translated: they are the program's own bytes.
'use strict';

// Where the chosen language is remembered.
const kLanguageKey = 'bondscope.language';

const texts = {
  language: 'en',

  // Each bound element's renderings, by slot ('text', 'label', or a
  // component's own), each a function that writes it in the language now.
  bindings: new Map(),
  // How many bindings there were after the last sweep of those whose
  // elements have left the page.
  swept: 0,
  // Called on a switch, after every binding: (code) => {}.
  listeners: [],

  locale() {
    return this.language === 'ja' ? 'ja-JP' : 'en-US';
  },

  number(n) {
    return n.toLocaleString(this.locale());
  },

  // The text `key` in the language now.  Numbers among the arguments are
  // written as the language writes them; {mib: n} as MiB with one decimal.
  text(key, ...args) {
    const entry = kTexts[this.language][key];
    if (typeof entry !== 'function') return entry;
    return entry(
      ...args.map((a) => {
        if (typeof a === 'number') return this.number(a);
        if (a && typeof a === 'object' && 'mib' in a) return (a.mib / 1048576).toFixed(1);
        return a;
      }),
    );
  },

  // Renders `element`'s `slot` now and after every switch of language.
  bind(element, slot, render) {
    let slots = this.bindings.get(element);
    if (slots === undefined) {
      slots = new Map();
      this.bindings.set(element, slots);
      if (this.bindings.size > 2 * this.swept + 64) this.sweep();
    }
    slots.set(slot, render);
    render();
  },

  unbind(element, slot) {
    const slots = this.bindings.get(element);
    if (slots !== undefined) slots.delete(slot);
  },

  // Forgets the elements no longer on the page (a scan's views replaced by
  // the next scan's).
  sweep() {
    for (const element of this.bindings.keys()) {
      if (!element.isConnected) this.bindings.delete(element);
    }
    this.swept = this.bindings.size;
  },

  // Shows the text `key` in `element`, following the language.  Arguments
  // are kept as they are given (numbers unformatted), so a switch formats
  // them anew.
  setText(element, key, ...args) {
    this.bind(element, 'text', () => {
      element.textContent = this.text(key, ...args);
    });
  },

  // Shows `message` as it is (the program's own words, in no language).
  setPlain(element, message) {
    this.unbind(element, 'text');
    element.textContent = message;
  },

  setLabel(element, key, ...args) {
    this.bind(element, 'label', () => element.setAttribute('aria-label', this.text(key, ...args)));
  },

  // The texts that markup names by key (data-text) under `root`: the page's
  // own and a template's copy.
  fill(root) {
    for (const element of root.querySelectorAll('[data-text]')) this.setText(element, element.dataset.text);
  },

  setLanguage(code, remember) {
    this.language = code;
    document.documentElement.lang = code;
    this.sweep();
    for (const slots of this.bindings.values()) {
      for (const render of slots.values()) render();
    }
    for (const listener of this.listeners) listener(code);
    if (remember) {
      try {
        localStorage.setItem(kLanguageKey, code);
      } catch {
        // Storage refused (a private window, a locked-down file:// page): the
        // choice holds until the page is closed.
      }
    }
  },

  initialLanguage() {
    try {
      const stored = localStorage.getItem(kLanguageKey);
      if (kTexts[stored]) return stored;
    } catch {
      // No storage: the browser's languages decide.
    }
    return preferredLanguage(navigator.languages || [navigator.language]);
  },

  // The switch: a button per language of kLanguages, each named in its own
  // language, pressed for the language shown.
  buildSwitch(group) {
    const buttons = kLanguages.map(({ code, name }) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.lang = code;
      button.dataset.language = code; // a handle for tests and styles only
      button.textContent = name;
      button.addEventListener('click', () => this.setLanguage(code, true));
      return button;
    });
    group.append(...buttons);
    this.listeners.push((shown) => {
      buttons.forEach((button, k) => button.setAttribute('aria-pressed', String(kLanguages[k].code === shown)));
    });
  },
};
