// Every text the page shows, in English and in Japanese.  The reports are
// never translated: they are the program's own bytes.
//
// A text is a string, or a function of the figures it names.  Numbers come
// already formatted for the language.
'use strict';

const kTexts = {
  en: {
    pageTitle: 'bondscope: save reports',
    intro:
      'Finds every save in a file (a memory-card image, a single save, any ' +
      "dump) and shows each save's affection counters (talk and battle " +
      'points), its title and its party. Your files are read here, on this ' +
      'device: nothing is uploaded.',
    language: 'Language',
    controls: 'Files and options',
    pick: 'Choose files',
    dropHint: 'You can also drop files or a folder anywhere on this page.',
    sections: 'Show in each report',
    titleLine: 'Title line',
    statusTable: 'Status table',
    progress: 'Progress',
    noFile: 'No file yet.',
    reading: (name) => `Reading ${name}…`,
    readingOf: (name, at, count) => `Reading ${name} (${at} of ${count})…`,
    readingProgress: (name, position, size, saves) =>
      `Reading ${name}: ${position} of ${size} MiB, ${saves} saves so far…`,
    waiting: 'Waiting…',
    saves: (count, name, bytes, plural) =>
      `${count} ${plural ? 'saves' : 'save'} in ${name} (${bytes} bytes).`,
    noSaves: (name, bytes) => `No saves in ${name} (${bytes} bytes).`,
    readZip: 'A zip archive: each member was searched as a file of its own.',
    readGzip: 'A gzip file: its decompressed data was searched.',
    readChunkedZlib: 'A compressed save file (chunked zlib): its decompressed data was searched.',
    firstShown: (shown) =>
      `The first ${shown} are shown; the downloads hold every report.`,
    stopped: (message) => `The scan stopped: ${message}`,
    failedStatus: (code) => `The scan failed (exit status ${code}).`,
    allFiles: (files, saves, failed) =>
      `${files} files read: ${saves} saves in all` +
      (failed === '0' ? '.' : `; ${failed} could not be read.`),
    save: (n) => `Save ${n}`,
    reportOf: (n, file) => `Report of save ${n} in ${file}`,
    downloads: 'Download the report',
    downloadSjis: 'Shift-JIS (as the program writes it)',
    downloadUtf8: 'UTF-8',
    talk: 'talk',
    battle: 'battle',
    unnamed: 'unnamed',
    offline: 'Once installed, this page works offline: it opens and reads your files with no connection.',
    install: 'Install',
    updated: 'A new version of this page is ready.',
    reload: 'Reload',
    chartText: (rows) =>
      'Talk and battle points: ' +
      rows.map((r) => `${r.name}, talk ${r.talk}, battle ${r.battle}`).join('; '),
  },
  ja: {
    pageTitle: 'bondscope: セーブのレポート',
    intro:
      'ファイル（メモリーカードのイメージ、セーブ単体、ダンプなど）からセーブを' +
      'すべて見つけ、セーブごとに好感度（会話と戦闘のポイント）、タイトル、' +
      'パーティーを表示します。ファイルはこの端末の中で読み込むだけで、' +
      'どこにも送信しません。',
    language: '言語',
    controls: 'ファイルと設定',
    pick: 'ファイルを選ぶ',
    dropHint: 'ファイルやフォルダーをこのページにドロップしても読み込めます。',
    sections: 'レポートに含める項目',
    titleLine: 'タイトル行',
    statusTable: 'ステータス表',
    progress: '進み具合',
    noFile: 'ファイルはまだ選ばれていません。',
    reading: (name) => `${name} を読み込み中…`,
    readingOf: (name, at, count) => `${name} を読み込み中（${count} 件中 ${at} 件目）…`,
    readingProgress: (name, position, size, saves) =>
      `${name} を読み込み中: ${size} MiB 中 ${position} MiB、セーブ ${saves} 件…`,
    waiting: '順番待ち…',
    saves: (count, name, bytes) => `${name}（${bytes} バイト）にセーブが ${count} 件あります。`,
    noSaves: (name, bytes) => `${name}（${bytes} バイト）にセーブはありません。`,
    readZip: 'zip アーカイブです。メンバーをひとつずつ別のファイルとして検索しました。',
    readGzip: 'gzip ファイルです。展開したデータを検索しました。',
    readChunkedZlib: '圧縮セーブファイル（チャンク zlib）です。展開したデータを検索しました。',
    firstShown: (shown) =>
      `表示は最初の ${shown} 件までです。ダウンロードにはすべてのレポートが入っています。`,
    stopped: (message) => `読み込みが止まりました: ${message}`,
    failedStatus: (code) => `読み込みに失敗しました（終了コード ${code}）。`,
    allFiles: (files, saves, failed) =>
      `${files} 個のファイルを読み込みました。セーブは合わせて ${saves} 件` +
      (failed === '0' ? 'です。' : `、読み込めなかったファイルが ${failed} 個あります。`),
    save: (n) => `セーブ ${n}`,
    reportOf: (n, file) => `${file} のセーブ ${n} のレポート`,
    downloads: 'レポートをダウンロード',
    downloadSjis: 'Shift-JIS（プログラムの出力そのまま）',
    downloadUtf8: 'UTF-8',
    talk: '会話',
    battle: '戦闘',
    unnamed: '名前なし',
    offline:
      'インストールすると、このページはオフラインで使えます。接続がなくても開き、' +
      'ファイルを読み込めます。',
    install: 'インストール',
    updated: 'このページの新しいバージョンの準備ができました。',
    reload: '再読み込み',
    chartText: (rows) =>
      '会話と戦闘のポイント: ' +
      rows.map((r) => `${r.name} 会話 ${r.talk}・戦闘 ${r.battle}`).join('、'),
  },
};

// The languages the page speaks, each named in itself for the switch.
const kLanguages = [
  { code: 'en', name: 'English' },
  { code: 'ja', name: '日本語' },
];

// The page's language from the browser's preferred ones: Japanese when "ja"
// (any region) comes before "en", English otherwise.
function preferredLanguage(preferred) {
  for (const tag of preferred || []) {
    const primary = String(tag).toLowerCase().split('-')[0];
    if (primary === 'ja' || primary === 'en') return primary;
  }
  return 'en';
}
