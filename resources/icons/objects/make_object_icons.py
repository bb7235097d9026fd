#!/usr/bin/env python3
"""Draws the icons of object management's tree (the plan-sign sections 1 to 15
in the colours of the plan-sign ordinance, the object families and the
root) and of its password dialog as SVG files, and writes objects.qrc.

Run it in this folder after changing a picture; the SVG files and
objects.qrc are kept in the repository."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def svg(size, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 16 16">{body}</svg>\n')


def label(s, fill="#ffffff", size=7):
    return (f'<text x="8" y="11" font-family="DejaVu Sans, Arial, sans-serif" font-size="{size}" '
            f'font-weight="bold" fill="{fill}" text-anchor="middle">{s}</text>')


# Section colours after the plan-sign ordinance (use, density, building lines,
# public needs, trunk traffic, traffic, supply, mains, green, water, fill and
# dig, farming and forest, nature, monuments, other signs).
SECTIONS = ["#d7191c", "#b2182b", "#2c7bb6", "#b15ac8", "#e6a117", "#f2d03b", "#e07b39", "#c05a10",
            "#4caf50", "#3b8fd9", "#9c7a4b", "#7fa33b", "#2e7d32", "#8e44ad", "#607080"]

ICONS = {}
for n, colour in enumerate(SECTIONS, start=1):
    dark = "#222222" if colour in ("#f2d03b", "#e6a117") else "#ffffff"
    ICONS[f"ICOPLANZV{n:02d}"] = svg(16, f'<rect x="1" y="1" width="14" height="14" rx="2" fill="{colour}" '
                                         f'stroke="#333333" stroke-width="0.8"/>' + label(str(n), dark))
ICONS["ICOPLANZVUDEF"] = svg(16, '<rect x="1" y="1" width="14" height="14" rx="2" fill="#ffffff" '
                                 'stroke="#555555" stroke-width="0.8" stroke-dasharray="2 1"/>' + label("?", "#555555"))
ICONS["ICOKORVA"] = svg(16, '<rect x="1" y="1" width="14" height="14" rx="2" fill="#1f4e79"/>' + label("C"))
ICONS["ICOHAUS"] = svg(16, '<path d="M2 8l6-6 6 6h-2v6H4V8z" fill="#d7191c" stroke="#5a0b0c" stroke-width="0.8"/>'
                           '<rect x="7" y="10" width="2.5" height="4" fill="#ffffff"/>')
ICONS["ICOBAUM"] = svg(16, '<rect x="7" y="10" width="2" height="5" fill="#6d4c2f"/>'
                           '<circle cx="8" cy="7" r="5.5" fill="#4caf50" stroke="#2e7d32" stroke-width="0.8"/>')
ICONS["ICOAUTO"] = svg(16, '<path d="M1.5 10l2-4h9l2 4v3h-13z" fill="#2c7bb6" stroke="#153d5c" stroke-width="0.8"/>'
                           '<circle cx="4.5" cy="13" r="1.6" fill="#222"/><circle cx="11.5" cy="13" r="1.6" fill="#222"/>')
ICONS["ICOLEUCHTE"] = svg(16, '<path d="M7.5 15V4h4" fill="none" stroke="#555" stroke-width="1.2"/>'
                              '<circle cx="12" cy="5" r="2.2" fill="#f2d03b" stroke="#9a7d10" stroke-width="0.6"/>')
ICONS["ICOMOEBEL"] = svg(16, '<rect x="2" y="6" width="12" height="3" fill="#9c7a4b" stroke="#5b4526" stroke-width="0.6"/>'
                             '<path d="M3 9v5M13 9v5M4 6V3h8v3" fill="none" stroke="#5b4526" stroke-width="1.2"/>')
ICONS["ICOMENSCH"] = svg(16, '<circle cx="8" cy="3.5" r="2.2" fill="#e6a117"/>'
                             '<path d="M8 6v5M4 8h8M8 11l-3 4M8 11l3 4" stroke="#333" stroke-width="1.4" fill="none"/>')
ICONS["ICOSCHLEPPKURVE"] = svg(16, '<path d="M2 14q0-10 12-12" fill="none" stroke="#607080" stroke-width="3"/>'
                                   '<path d="M2 14q0-10 12-12" fill="none" stroke="#ffffff" stroke-width="0.8" stroke-dasharray="1.5 1"/>')
ICONS["ICOWENDEANLAGE"] = svg(16, '<circle cx="9" cy="7" r="5" fill="#bbbbbb" stroke="#555" stroke-width="0.8"/>'
                                  '<rect x="1" y="5.5" width="5" height="3" fill="#bbbbbb"/><circle cx="9" cy="7" r="1.5" fill="#4caf50"/>')
ICONS["ICOOBJVERW"] = svg(24, '<path d="M4 4v9h5M4 8h5" fill="none" stroke="#44546a" stroke-width="0.9"/>'
                              '<rect x="1" y="1" width="6" height="4" fill="#d7191c" stroke="#5a0b0c" stroke-width="0.5"/>'
                              '<rect x="9" y="6" width="6" height="4" fill="#4caf50" stroke="#2e7d32" stroke-width="0.5"/>'
                              '<rect x="9" y="11" width="6" height="4" fill="#3b8fd9" stroke="#1f4e79" stroke-width="0.5"/>')
ICONS["ICOOBJSECURITY"] = svg(24, '<rect x="3" y="7" width="10" height="8" rx="1" fill="#f2c14e" stroke="#8a6410" stroke-width="0.8"/>'
                                  '<path d="M5 7V5a3 3 0 0 1 6 0v2" fill="none" stroke="#555" stroke-width="1.4"/>'
                                  '<circle cx="8" cy="11" r="1.2" fill="#5b4526"/>')

for name, body in ICONS.items():
    with open(os.path.join(HERE, name + ".svg"), "w") as out:
        out.write(body)
with open(os.path.join(HERE, "objects.qrc"), "w") as out:
    out.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/icons">\n')
    for name in sorted(ICONS):
        out.write(f'  <file alias="{name}.svg">{name}.svg</file>\n')
    out.write('</qresource>\n</RCC>\n')
