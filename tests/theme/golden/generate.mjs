// Writes the golden tables of the colour tests from an independent oracle, the npm package
// @material/material-color-utilities 0.4.0, with the 2021 colour rules and contrast level 0.
// Nothing in the build runs this; the JSON it writes is committed. Run from the repository root:
//
//   node --import ./tests/theme/golden/resolve_hook.mjs tests/theme/golden/generate.mjs
//
// The hook lets Node 20 load the package, whose files import some siblings without ".js".
// Quick check of a set-up: seed 0xFFD8C0C3 with "content" gives primary 0xFF6C5A5C (light) and
// 0xFFF5DCDF (dark); the script stops when it does not.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ORACLE = '@material/material-color-utilities@0.4.0';
const RULES = '2021';
const CONTRAST = 0;
const here = dirname(fileURLToPath(import.meta.url));

const prefix = mkdtempSync(join(tmpdir(), 'colour-oracle-'));
let m;
try {
    execFileSync('npm', ['install', '--prefix', prefix, '--no-audit', '--no-fund', '--silent', ORACLE],
                 { stdio: 'inherit' });
    m = await import(pathToFileURL(
        join(prefix, 'node_modules/@material/material-color-utilities/index.js')).href);
} finally {
    rmSync(prefix, { recursive: true, force: true });
}

const hex = (argb) => '0x' + (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');

// Our role names, and the oracle's where they differ.
const ROLES = [
    'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer',
    'primaryFixed', 'primaryFixedDim', 'onPrimaryFixed', 'onPrimaryFixedVariant',
    'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
    'secondaryFixed', 'secondaryFixedDim', 'onSecondaryFixed', 'onSecondaryFixedVariant',
    'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
    'tertiaryFixed', 'tertiaryFixedDim', 'onTertiaryFixed', 'onTertiaryFixedVariant',
    'error', 'onError', 'errorContainer', 'onErrorContainer',
    'surface', 'onSurface', 'surfaceDim', 'surfaceBright',
    'surfaceContainerLowest', 'surfaceContainerLow', 'surfaceContainer',
    'surfaceContainerHigh', 'surfaceContainerHighest',
    'onSurfaceVariant', 'outline', 'outlineVariant', 'shadow', 'scrim',
    'inverseSurface', 'onInverseSurface', 'inversePrimary', 'surfaceTint',
    'background', 'onBackground', 'surfaceVariant',
];
const ORACLE_ROLE = { onInverseSurface: 'inverseOnSurface' };

const VARIANTS = {
    tonalSpot: m.SchemeTonalSpot, fidelity: m.SchemeFidelity, monochrome: m.SchemeMonochrome,
    neutral: m.SchemeNeutral, vibrant: m.SchemeVibrant, expressive: m.SchemeExpressive,
    content: m.SchemeContent, rainbow: m.SchemeRainbow, fruitSalad: m.SchemeFruitSalad,
};

const SEEDS = [
    // The seven preset colours of the theme page; the sixth is also the fallback seed.
    0xFF795548, 0xFF03A9F4, 0xFFFFFF00, 0xFFBBC9CC, 0xFFABD397, 0xFFD8C0C3, 0xFF665390,
    0xFF808080, // mid grey
    0xFF000000, 0xFFFFFFFF, 0xFF0000FF, 0xFFFF0000,
    0xFF807020, // yellow-green in the disliked range (hue 98.9, chroma 36.5, tone 47.3)
    0xFFB4416F, // hue 359.6
    // Hue bands of the rotation tables no colour above falls in: 53 (vibrant), 162 (expressive).
    0xFFF57C00, 0xFF69F0AE,
];

const roles = new m.MaterialDynamicColors();
function scheme(seed, variant, dark, contrast = CONTRAST) {
    return new VARIANTS[variant](m.Hct.fromInt(seed), dark, contrast, RULES);
}
function roleArgb(name, s) {
    return roles[ORACLE_ROLE[name] ?? name]().getArgb(s);
}

{
    const light = roleArgb('primary', scheme(0xFFD8C0C3, 'content', false));
    const dark = roleArgb('primary', scheme(0xFFD8C0C3, 'content', true));
    if (light !== 0xFF6C5A5C || dark !== 0xFFF5DCDF) {
        throw new Error(`oracle set-up is wrong: ${hex(light)} ${hex(dark)}`);
    }
}

function write(name, value) {
    // One case a line keeps the diffs of a regenerated table readable.
    const lines = Object.entries(value).map(([key, rows]) => Array.isArray(rows) && Array.isArray(rows[0])
        ? `  ${JSON.stringify(key)}: [\n${rows.map((r) => '    ' + JSON.stringify(r)).join(',\n')}\n  ]`
        : `  ${JSON.stringify(key)}: ${JSON.stringify(rows)}`);
    writeFileSync(join(here, name), `{\n${lines.join(',\n')}\n}\n`);
}

// Schemes: every role of every seed, variant and brightness.
{
    const cases = [];
    for (const seed of SEEDS) {
        for (const variant of Object.keys(VARIANTS)) {
            for (const dark of [false, true]) {
                const s = scheme(seed, variant, dark);
                cases.push([hex(seed), variant, dark ? 'dark' : 'light',
                            ROLES.map((r) => hex(roleArgb(r, s)))]);
            }
        }
    }
    // The app asks for level 0 only; the level is kept as a parameter, and the rules for two
    // backgrounds and for less contrast act only at other levels.
    const levels = [];
    for (const seed of [0xFFD8C0C3, 0xFF0000FF]) {
        for (const variant of ['tonalSpot', 'content', 'monochrome']) {
            for (const dark of [false, true]) {
                for (const level of [-1, 0.5, 1]) {
                    const s = scheme(seed, variant, dark, level);
                    levels.push([hex(seed), variant, dark ? 'dark' : 'light', level,
                                 ROLES.map((r) => hex(roleArgb(r, s)))]);
                }
            }
        }
    }
    write('schemes.json', {
        oracle: ORACLE, rules: RULES, contrast: CONTRAST,
        roles: ROLES, cases, levels,
    });
}

// HCT: colours to hue, chroma and tone; and back, including chroma beyond the gamut.
{
    const fromArgb = [];
    for (const argb of [0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                        0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFF795548, 0xFF03A9F4, 0xFFD8C0C3,
                        0xFF665390, 0xFFB4416F, 0xFF010203]) {
        const h = m.Hct.fromInt(argb);
        fromArgb.push([hex(argb), h.hue, h.chroma, h.tone]);
    }
    const from = [];
    for (const [hue, chroma, tone] of [
        [0, 0, 50], [27.4, 113.4, 53.2], [120, 30, 50], [282.8, 87.2, 32.3], [359.9, 40, 60],
        [360, 40, 60], [-30, 40, 60], [725, 40, 60], [200, 16, 0.00005], [200, 16, 99.99995],
        [210, 2, 97.5], [25, 84, 40], [111, 50, 99], [300, 200, 50], [140, 200, 90],
        [60, 200, 10], [250, 150, 5], [90, 120, 98], [15.5, 200, 70.25], [180, 200, 35],
    ]) {
        from.push([hue, chroma, tone, hex(m.Hct.from(hue, chroma, tone).toInt())]);
    }
    // Contrast and lightness helpers.
    const contrast = [];
    for (const [a, b] of [[0, 100], [50, 50], [40, 90], [90, 40], [10, 30], [-5, 105]]) {
        contrast.push(['ratioOfTones', a, b, m.Contrast.ratioOfTones(a, b)]);
    }
    for (const [tone, ratio] of [[0, 4.5], [20, 3], [50, 4.5], [50, 7], [90, 3], [100, 1.5],
                                 [40, 21], [60, 1], [-1, 3], [101, 3]]) {
        contrast.push(['lighter', tone, ratio, m.Contrast.lighter(tone, ratio)]);
        contrast.push(['darker', tone, ratio, m.Contrast.darker(tone, ratio)]);
        contrast.push(['lighterUnsafe', tone, ratio, m.Contrast.lighterUnsafe(tone, ratio)]);
        contrast.push(['darkerUnsafe', tone, ratio, m.Contrast.darkerUnsafe(tone, ratio)]);
    }
    const lstar = [];
    for (const l of [0, 0.5, 8, 25, 49.6, 50, 73.2, 99, 100]) {
        lstar.push([l, m.yFromLstar(l), hex(m.argbFromLstar(l))]);
    }
    write('hct.json', { oracle: ORACLE, fromArgb, from, contrast, lstar });
}

// Tonal palettes and the temperature-based colours.
{
    const TONES = [0, 4, 5, 6, 10, 12, 17, 20, 22, 24, 25, 30, 35, 40, 49, 50, 60, 70, 80, 87, 90,
                   92, 94, 95, 96, 98, 99, 100, 42.93];
    const palettes = [];
    for (const [hue, chroma] of [[25, 84], [111, 60], [100, 48], [282.8, 200], [6.5, 9.4],
                                 [209.5, 0], [145.9, 61.2], [60, 16]]) {
        const p = m.TonalPalette.fromHueAndChroma(hue, chroma);
        palettes.push([hue, chroma, hex(p.keyColor.toInt()), TONES.map((t) => hex(p.tone(t)))]);
    }
    const temperature = [];
    for (const seed of [0xFF795548, 0xFF03A9F4, 0xFFD8C0C3, 0xFF0000FF, 0xFFFF0000, 0xFF807020,
                        0xFF808080, 0xFFB4416F]) {
        const cache = new m.TemperatureCache(m.Hct.fromInt(seed));
        temperature.push([hex(seed), hex(cache.complement.toInt()),
                          cache.analogous(3, 6).map((h) => hex(h.toInt())),
                          cache.analogous().map((h) => hex(h.toInt()))]);
    }
    write('palettes.json', { oracle: ORACLE, tones: TONES, palettes, temperature });
}

// Harmonisation of the three named colours towards several source colours.
{
    const cases = [];
    for (const design of [0xFF4CAF50, 0xFFFF9800, 0xFF69F0AE]) {
        // The presets, some differences under 30 degrees, and hues either side of 0 degrees.
        for (const source of [...SEEDS.slice(0, 7), 0xFF0000FF, 0xFFFF0000, 0xFF8BC34A,
                              0xFFFFC107, 0xFF00E676, 0xFF4DB6AC, 0xFFFF5722, 0xFFB4416F,
                              0xFFB4416E]) {
            const a = m.Hct.fromInt(design).hue;
            const b = m.Hct.fromInt(source).hue;
            cases.push([hex(design), hex(source), m.differenceDegrees(a, b),
                        hex(m.Blend.harmonize(design, source))]);
        }
    }
    write('harmonize.json', { oracle: ORACLE, cases });
}
