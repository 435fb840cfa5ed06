#!/usr/bin/env python3
"""Draws the program's own pictures as SVG and converts them to PNG with rsvg-convert.

Usage: draw_pictures.py <rsvg-convert> <output folder>

Writes the application icon (1024 x 1024, transparent around the emblem so that the title bar
can draw it as a silhouette), the sixteen instrument-family banners and the drum-kit banner
(660 x 160 each). Every shape is drawn here; no image comes from anywhere else.
"""

import math
import os
import subprocess
import sys

WIDTH, HEIGHT = 660, 160


# --------------------------------------------------------------------------------------------
# Shared pieces

def banner(body, hue, glow_x=500):
    """A dark banner with a soft glow of the family colour behind the drawing on the right."""
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}">
<defs>
  <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#1d1d20"/>
    <stop offset="1" stop-color="#111113"/>
  </linearGradient>
  <radialGradient id="glow" cx="{glow_x}" cy="80" r="230" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="{hue}" stop-opacity="0.34"/>
    <stop offset="0.55" stop-color="{hue}" stop-opacity="0.08"/>
    <stop offset="1" stop-color="{hue}" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="metal" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#f4f4f6"/>
    <stop offset="0.5" stop-color="#b9b9c0"/>
    <stop offset="1" stop-color="#7d7d85"/>
  </linearGradient>
  <linearGradient id="tint" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="{hue}"/>
    <stop offset="1" stop-color="{hue}" stop-opacity="0.55"/>
  </linearGradient>
  <linearGradient id="fade" x1="0" y1="0" x2="1" y2="0">
    <stop offset="0" stop-color="#ffffff" stop-opacity="0.07"/>
    <stop offset="0.6" stop-color="#ffffff" stop-opacity="0.02"/>
    <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
  </linearGradient>
</defs>
<rect width="{WIDTH}" height="{HEIGHT}" fill="url(#bg)"/>
<rect width="{WIDTH}" height="{HEIGHT}" fill="url(#glow)"/>
{staff_lines()}
<rect x="0" y="{HEIGHT - 3}" width="{WIDTH}" height="3" fill="{hue}" opacity="0.55"/>
{body}
</svg>
"""


def staff_lines():
    lines = []
    for i in range(5):
        y = 52 + i * 14
        lines.append(f'<rect x="0" y="{y}" width="420" height="1" fill="url(#fade)"/>')
    return "\n".join(lines)


def rounded(x, y, w, h, r, fill, stroke="none", width=0, extra=""):
    return (f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}" rx="{r}" '
            f'fill="{fill}" stroke="{stroke}" stroke-width="{width}" {extra}/>')


def line(x1, y1, x2, y2, colour, width, extra=""):
    return (f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{colour}" '
            f'stroke-width="{width}" stroke-linecap="round" {extra}/>')


def wave_path(x0, x1, y, amplitude, cycles, shape, steps=240):
    points = []
    for i in range(steps + 1):
        t = i / steps
        phase = t * cycles
        if shape == "saw":
            v = 2.0 * (phase - math.floor(phase + 0.5))
        elif shape == "square":
            v = 1.0 if (phase % 1.0) < 0.5 else -1.0
        else:
            v = math.sin(phase * 2.0 * math.pi)
        points.append(f"{x0 + (x1 - x0) * t:.1f},{y - amplitude * v:.1f}")
    return "M" + " L".join(points)


# --------------------------------------------------------------------------------------------
# Instrument families

def piano(hue):
    parts = [rounded(352, 34, 290, 102, 10, "#0b0b0d", "#3a3a3e", 1.5)]
    white_w = 19
    for i in range(14):
        parts.append(rounded(362 + i * white_w, 44, white_w - 2, 84, 3, "url(#metal)"))
    for i in range(13):
        if i % 7 in (2, 6):
            continue
        x = 362 + (i + 1) * white_w - 6.5
        parts.append(rounded(x, 44, 11, 50, 2, "#141416", "#000", 0.8))
    parts.append(rounded(352, 34, 290, 10, 4, hue, extra='opacity="0.85"'))
    return banner("\n".join(parts), hue)


def chromatic(hue):
    parts = []
    for i in range(9):
        length = 108 - i * 8
        x = 372 + i * 27
        y = 80 - length / 2
        parts.append(rounded(x, y, 20, length, 4, "url(#metal)" if i % 2 == 0 else "url(#tint)"))
        parts.append(f'<circle cx="{x + 10}" cy="{y + 10}" r="2.2" fill="#1a1a1c"/>')
        parts.append(f'<circle cx="{x + 10}" cy="{y + length - 10}" r="2.2" fill="#1a1a1c"/>')
    parts.append(line(365, 36, 412, 120, "#dcdce0", 3))
    parts.append(f'<circle cx="412" cy="121" r="8" fill="{hue}"/>')
    parts.append(line(600, 30, 560, 118, "#dcdce0", 3))
    parts.append(f'<circle cx="560" cy="119" r="8" fill="{hue}"/>')
    return banner("\n".join(parts), hue)


def organ(hue):
    parts = []
    heights = [62, 76, 90, 104, 118, 104, 90, 76, 62]
    for i, h in enumerate(heights):
        for row, (offset, scale) in enumerate(((0, 1.0), (13, 0.7))):
            x = 370 + i * 28 + offset
            ph = h * scale
            top = 138 - ph
            fill = "url(#metal)" if row == 0 else "url(#tint)"
            parts.append(rounded(x, top, 14, ph, 3, fill, extra=f'opacity="{1.0 if row == 0 else 0.8}"'))
            mouth_y = 138 - ph * 0.25
            parts.append(f'<path d="M{x + 3},{mouth_y} L{x + 7},{mouth_y - 6} L{x + 11},{mouth_y} Z" fill="#18181a"/>')
    parts.append(rounded(358, 136, 266, 8, 3, hue))
    return banner("\n".join(parts), hue)


def guitar(hue):
    body = ("M396,80 C396,48 426,36 452,44 C468,50 478,56 492,54 C506,52 514,44 532,44 "
            "C560,44 574,62 574,80 C574,98 560,116 532,116 C514,116 506,108 492,106 "
            "C478,104 468,110 452,116 C426,124 396,112 396,80 Z")
    parts = [f'<path d="{body}" fill="url(#tint)" stroke="#f0d2aa" stroke-width="2"/>',
             '<circle cx="508" cy="80" r="15" fill="#141416" stroke="#e8e8ec" stroke-width="2"/>',
             rounded(556, 74, 88, 12, 3, "#3a2a1e", "#d7b58a", 1),
             f'<path d="M640,70 L656,64 L656,96 L640,90 Z" fill="{hue}" stroke="#d7b58a" stroke-width="1"/>',
             rounded(420, 72, 10, 16, 2, "#2a1d14")]
    for i in range(7):
        parts.append(line(566 + i * 11, 74, 566 + i * 11, 86, "#cfcfd4", 1.2))
    for i in range(6):
        y = 75.5 + i * 1.8
        parts.append(line(425, y, 652, y, "#ececf0", 0.6))
    return banner("\n".join(parts), hue)


def bass(hue):
    body = ("M376,96 C372,72 394,52 420,60 C434,64 444,70 458,68 C470,66 476,52 492,54 "
            "C508,56 506,72 500,80 C506,88 512,102 498,110 C482,118 470,100 456,98 "
            "C440,96 430,110 412,114 C392,118 380,112 376,96 Z")
    parts = [f'<path d="{body}" fill="url(#tint)" stroke="#e6dcff" stroke-width="2"/>',
             rounded(488, 76, 136, 10, 3, "#2b2019", "#cdb9a0", 1),
             f'<path d="M620,72 L652,66 L654,92 L620,90 Z" fill="{hue}" stroke="#cdb9a0" stroke-width="1"/>',
             rounded(430, 74, 16, 14, 3, "#121214", "#8c8c94", 1),
             rounded(400, 75, 8, 12, 2, "#d0d0d6")]
    for i in range(10):
        parts.append(line(500 + i * 13, 76, 500 + i * 13, 86, "#cfcfd4", 1.2))
    for i in range(4):
        y = 77.5 + i * 2.4
        parts.append(line(404, y, 646, y, "#ececf0", 0.8))
    for i in range(4):
        parts.append(f'<circle cx="{628 + i * 7}" cy="{68 - i * 1.5:.1f}" r="2.4" fill="#e8e8ec"/>')
    return banner("\n".join(parts), hue)


def violin_shape(cx, cy, scale, angle, hue_fill):
    body = ("M0,-46 C14,-46 20,-38 18,-28 C16,-20 10,-16 12,-8 C14,0 24,8 24,24 "
            "C24,40 12,48 0,48 C-12,48 -24,40 -24,24 C-24,8 -14,0 -12,-8 C-10,-16 -16,-20 -18,-28 "
            "C-20,-38 -14,-46 0,-46 Z")
    return (f'<g transform="translate({cx},{cy}) rotate({angle}) scale({scale})">'
            f'<path d="{body}" fill="{hue_fill}" stroke="#f2e0d8" stroke-width="1.6"/>'
            f'<rect x="-3" y="-96" width="6" height="56" rx="2" fill="#1b1410" stroke="#c9b7a8" stroke-width="0.8"/>'
            f'<circle cx="0" cy="-100" r="6" fill="none" stroke="#e0cfc2" stroke-width="2"/>'
            f'<path d="M-9,-4 C-5,2 -9,10 -6,16" fill="none" stroke="#141416" stroke-width="2"/>'
            f'<path d="M9,-4 C5,2 9,10 6,16" fill="none" stroke="#141416" stroke-width="2"/>'
            f'<rect x="-7" y="22" width="14" height="4" rx="1" fill="#141416"/>'
            f'<line x1="-1.5" y1="-90" x2="-1.5" y2="40" stroke="#eeeeee" stroke-width="0.5"/>'
            f'<line x1="1.5" y1="-90" x2="1.5" y2="40" stroke="#eeeeee" stroke-width="0.5"/>'
            f'</g>')


def strings(hue):
    parts = [violin_shape(512, 84, 1.05, -72, "url(#tint)"),
             line(420, 132, 620, 28, "#e6e6ea", 2.2),
             line(424, 135, 623, 31, "#8d7a62", 1.2)]
    return banner("\n".join(parts), hue)


def ensemble(hue):
    parts = [violin_shape(410, 98, 0.55, -12, "url(#tint)"),
             violin_shape(486, 96, 0.7, 0, "url(#tint)"),
             violin_shape(574, 92, 0.85, 10, "url(#tint)")]
    for i in range(3):
        amplitude = 10 - i * 3
        parts.append(f'<path d="{wave_path(360, 650, 30 + i * 6, amplitude, 3.5, "sine")}" fill="none" '
                     f'stroke="{hue}" stroke-width="1.4" opacity="{0.7 - i * 0.2:.1f}"/>')
    return banner("\n".join(parts), hue)


def brass(hue):
    parts = [
        '<path d="M540,80 C560,78 600,58 632,40 L632,120 C600,102 560,82 540,80 Z" fill="url(#metal)" stroke="#fff3d6" stroke-width="1.5"/>',
        '<ellipse cx="632" cy="80" rx="8" ry="40" fill="#2a2418" stroke="#f3c489" stroke-width="2"/>',
        rounded(380, 76, 168, 8, 4, "url(#metal)"),
        '<path d="M430,84 C430,118 520,118 520,84" fill="none" stroke="#d8d8de" stroke-width="7"/>',
        '<path d="M440,76 C440,50 510,50 510,76" fill="none" stroke="#c2c2c8" stroke-width="6"/>',
        rounded(366, 72, 18, 16, 4, "#cfcfd6"),
    ]
    for i in range(3):
        x = 452 + i * 20
        parts.append(rounded(x, 58, 12, 44, 3, "url(#tint)", "#f3c489", 1))
        parts.append(rounded(x + 2, 50, 8, 8, 2, "#efeff1"))
    return banner("\n".join(parts), hue)


def reed(hue):
    parts = [
        '<path d="M494,44 L494,106 C494,130 522,136 536,122 C546,112 548,92 550,70" fill="none" '
        'stroke="url(#tint)" stroke-width="20" stroke-linecap="round"/>',
        '<path d="M540,74 L528,36 L574,36 L560,74 Z" fill="url(#tint)"/>',
        '<ellipse cx="551" cy="36" rx="23" ry="6" fill="#1a1c14" stroke="#dfe9c0" stroke-width="2"/>',
        '<path d="M420,30 C446,26 476,26 494,46" fill="none" stroke="#d8d8de" stroke-width="6" stroke-linecap="round"/>',
        rounded(398, 25, 26, 9, 3, "#101012", "#aaaab0", 1),
    ]
    for i in range(5):
        parts.append(f'<circle cx="494" cy="{56 + i * 11}" r="4.6" fill="url(#metal)" stroke="#2a2a2e" stroke-width="1"/>')
    parts.append(line(508, 58, 508, 104, "#c8c8ce", 1.5))
    return banner("\n".join(parts), hue, glow_x=510)


def pipe(hue):
    parts = [rounded(370, 70, 270, 14, 7, "url(#metal)", "#f4f4f6", 1),
             rounded(420, 64, 20, 8, 3, "#d0d0d6"),
             '<ellipse cx="430" cy="70" rx="5" ry="2.5" fill="#18181a"/>']
    for i in range(8):
        x = 470 + i * 19
        parts.append(f'<circle cx="{x}" cy="77" r="5.2" fill="url(#tint)" stroke="#2a2a2e" stroke-width="1"/>')
        parts.append(line(x, 72, x + 9, 70, "#bcbcc4", 1.2))
    parts.append(rounded(374, 104, 200, 10, 5, "url(#tint)", extra='opacity="0.7"'))
    for i in range(6):
        parts.append(f'<circle cx="{420 + i * 24}" cy="109" r="3" fill="#151517"/>')
    return banner("\n".join(parts), hue)


def synth_lead(hue):
    parts = [f'<path d="{wave_path(360, 650, 62, 26, 5, "saw")}" fill="none" stroke="{hue}" stroke-width="3.5"/>',
             f'<path d="{wave_path(360, 650, 62, 26, 5, "saw")}" fill="none" stroke="#ffffff" stroke-width="1" opacity="0.6"/>']
    for i in range(16):
        parts.append(rounded(380 + i * 16, 104, 14, 30, 2, "url(#metal)"))
    for i in range(15):
        if i % 7 in (2, 6):
            continue
        parts.append(rounded(380 + (i + 1) * 16 - 5, 104, 9, 18, 1.5, "#141416"))
    return banner("\n".join(parts), hue)


def synth_pad(hue):
    parts = []
    for i in range(5):
        amplitude = 34 - i * 5
        cycles = 1.5 + i * 0.5
        parts.append(f'<path d="{wave_path(350, 650, 80, amplitude, cycles, "sine")}" fill="none" '
                     f'stroke="{hue}" stroke-width="{8 - i}" stroke-opacity="{0.18 + i * 0.12:.2f}"/>')
    parts.append(f'<path d="{wave_path(350, 650, 80, 20, 2, "sine")}" fill="none" stroke="#ffffff" stroke-width="1.2" opacity="0.7"/>')
    return banner("\n".join(parts), hue)


def synth_fx(hue):
    parts = [f'<path d="{wave_path(350, 650, 80, 30, 7, "square")}" fill="none" stroke="{hue}" stroke-width="2.4" opacity="0.8"/>']
    stars = [(420, 40, 12), (500, 118, 9), (560, 44, 16), (610, 110, 8), (460, 80, 6), (630, 60, 7)]
    for x, y, r in stars:
        d = (f"M{x},{y - r} L{x + r * 0.25},{y - r * 0.25} L{x + r},{y} L{x + r * 0.25},{y + r * 0.25} "
             f"L{x},{y + r} L{x - r * 0.25},{y + r * 0.25} L{x - r},{y} L{x - r * 0.25},{y - r * 0.25} Z")
        parts.append(f'<path d="{d}" fill="#ffffff" opacity="0.9"/>')
        parts.append(f'<circle cx="{x}" cy="{y}" r="{r * 1.4}" fill="{hue}" opacity="0.18"/>')
    return banner("\n".join(parts), hue)


def ethnic(hue):
    parts = [rounded(370, 56, 64, 56, 10, "url(#tint)", "#f2d8c8", 2),
             rounded(378, 64, 48, 40, 6, "#ece2d6", extra='opacity="0.9"'),
             rounded(430, 78, 196, 10, 3, "#2a1e16", "#cdb39c", 1),
             f'<path d="M624,74 C636,70 644,66 652,58 L656,62 C650,74 640,84 626,90 Z" fill="{hue}" stroke="#cdb39c" stroke-width="1"/>',
             rounded(400, 76, 6, 16, 1.5, "#2a2016")]
    for i in range(3):
        y = 80 + i * 3
        parts.append(line(392, y, 640, y - i, "#f4f4f6", 0.8))
    for i in range(3):
        parts.append(f'<circle cx="{634 + i * 6}" cy="{70 - i * 4}" r="3" fill="#e8e0d6"/>')
    parts.append('<path d="M446,104 L486,128 L470,136 L436,112 Z" fill="#e6d2b8" stroke="#8d7a62" stroke-width="1" opacity="0.9"/>')
    return banner("\n".join(parts), hue)


def percussive(hue):
    parts = ['<path d="M420,52 C410,80 410,100 420,128 L580,128 C590,100 590,80 580,52 Z" fill="url(#tint)" stroke="#f2e6c4" stroke-width="2"/>',
             '<ellipse cx="500" cy="52" rx="80" ry="14" fill="#e8e2d2" stroke="#8d7a62" stroke-width="2"/>',
             '<ellipse cx="500" cy="52" rx="66" ry="10" fill="#f4efe2"/>']
    for i in range(11):
        x = 428 + i * 14.4
        parts.append(f'<circle cx="{x:.1f}" cy="{62 + abs(5 - i) * 0.6:.1f}" r="2" fill="#2a2418"/>')
    parts.append(line(436, 96, 564, 96, "#2a2418", 2))
    parts.append(line(560, 20, 606, 44, "#e6d2b8", 6))
    parts.append(line(596, 16, 624, 52, "#e6d2b8", 6))
    return banner("\n".join(parts), hue)


def sound_fx(hue):
    parts = ['<path d="M380,66 L404,66 L436,40 L436,120 L404,94 L380,94 Z" fill="url(#metal)" stroke="#ffffff" stroke-width="1.5"/>']
    for i in range(4):
        r = 30 + i * 24
        parts.append(f'<path d="M{440 + r * math.cos(-0.8):.1f},{80 + r * math.sin(-0.8):.1f} '
                     f'A{r},{r} 0 0 1 {440 + r * math.cos(0.8):.1f},{80 + r * math.sin(0.8):.1f}" '
                     f'fill="none" stroke="{hue}" stroke-width="{5 - i}" stroke-linecap="round" opacity="{0.95 - i * 0.18:.2f}"/>')
    parts.append('<path d="M588,26 L566,78 L586,78 L570,132 L614,66 L592,66 L608,26 Z" fill="#f3c489" stroke="#ffffff" stroke-width="1.2"/>')
    return banner("\n".join(parts), hue)


def drums(hue):
    parts = [
        # cymbal stands and cymbals
        line(382, 44, 382, 148, "#9a9aa2", 2),
        '<ellipse cx="382" cy="44" rx="34" ry="6" fill="url(#metal)" transform="rotate(-8 382 44)"/>',
        line(628, 36, 628, 148, "#9a9aa2", 2),
        '<ellipse cx="628" cy="36" rx="30" ry="5" fill="url(#metal)" transform="rotate(10 628 36)"/>',
        # hi-hat
        line(420, 70, 420, 148, "#9a9aa2", 2),
        '<ellipse cx="420" cy="68" rx="22" ry="4" fill="url(#metal)"/>',
        '<ellipse cx="420" cy="74" rx="22" ry="4" fill="#b9b9c0"/>',
        # bass drum
        '<circle cx="510" cy="104" r="44" fill="url(#tint)" stroke="#f2f2f4" stroke-width="3"/>',
        '<circle cx="510" cy="104" r="34" fill="#1a1a1c" opacity="0.55"/>',
        '<circle cx="510" cy="104" r="12" fill="none" stroke="#f2f2f4" stroke-width="1.5" opacity="0.6"/>',
        # toms
        rounded(464, 42, 40, 28, 6, "url(#tint)", "#f2f2f4", 2),
        rounded(518, 40, 44, 30, 6, "url(#tint)", "#f2f2f4", 2),
        # snare and floor tom
        rounded(430, 88, 40, 22, 5, "url(#metal)", "#ffffff", 1),
        line(450, 110, 450, 148, "#9a9aa2", 2),
        rounded(566, 92, 44, 46, 6, "url(#tint)", "#f2f2f4", 2),
    ]
    return banner("\n".join(parts), hue)


# --------------------------------------------------------------------------------------------
# Application icon: an eighth note whose flag turns into sound waves, on a transparent ground.

def icon():
    size = 1024
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">
<defs>
  <linearGradient id="warm" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#f3c489"/>
    <stop offset="1" stop-color="#c9843f"/>
  </linearGradient>
  <linearGradient id="cool" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#efeff1"/>
    <stop offset="1" stop-color="#9a9aa2"/>
  </linearGradient>
</defs>
<circle cx="512" cy="512" r="470" fill="none" stroke="url(#cool)" stroke-width="44"/>
<ellipse cx="440" cy="700" rx="150" ry="108" transform="rotate(-24 440 700)" fill="url(#warm)"/>
<rect x="536" y="230" width="50" height="440" rx="22" fill="url(#warm)"/>
<path d="M560,232 C650,262 740,330 724,480 C694,404 636,382 584,380 Z" fill="url(#warm)"/>
<path d="M680,600 A110,110 0 0 1 680,780" fill="none" stroke="url(#cool)" stroke-width="36" stroke-linecap="round"/>
<path d="M760,560 A190,190 0 0 1 760,820" fill="none" stroke="url(#cool)" stroke-width="36" stroke-linecap="round" opacity="0.8"/>
</svg>
"""


# Source file name, drawing function, family colour (from the track palette).
PICTURES = [
    ("instr_piano.png", piano, "#d99a5b"),
    ("instr_chromatic.png", chromatic, "#c9a95c"),
    ("instr_organ.png", organ, "#cf8a68"),
    ("instr_guitar.png", guitar, "#d99a5b"),
    ("instr_bass.png", bass, "#a583d9"),
    ("instr_strings.png", strings, "#c98599"),
    ("instr_ensemble.png", ensemble, "#b27fc9"),
    ("instr_brass.png", brass, "#e2a55e"),
    ("instr_reed.png", reed, "#9db26a"),
    ("instr_pipe.png", pipe, "#62b0ad"),
    ("instr_synthlead.png", synth_lead, "#6f96cf"),
    ("instr_synthpad.png", synth_pad, "#7d92c9"),
    ("instr_synthfx.png", synth_fx, "#5fae9e"),
    ("instr_ethnic.png", ethnic, "#cf8a68"),
    ("instr_percussive.png", percussive, "#c9a95c"),
    ("instr_soundfx.png", sound_fx, "#8fae72"),
    ("instr_drums.png", drums, "#d99a5b"),
]


def convert(rsvg, svg_text, png_path):
    svg_path = png_path[:-4] + ".svg"
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(svg_text)
    subprocess.run([rsvg, "--format=png", "--output", png_path, svg_path], check=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rsvg, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    convert(rsvg, icon(), os.path.join(out, "brindlestave-icon.png"))
    for file_name, draw, hue in PICTURES:
        convert(rsvg, draw(hue), os.path.join(out, file_name))


if __name__ == "__main__":
    main()
