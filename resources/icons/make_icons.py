#!/usr/bin/env python3
"""Draws the program's icons and bitmaps as SVG files, one per resource name.

Run it in this folder after changing a picture; the SVG files and icons.qrc
are kept in the repository."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def svg(size, body, w=None, h=None):
    w = w or size
    h = h or size
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">{body}</svg>\n')


# Pictures on a 32 x 32 grid (scaled by the viewBox for other sizes).
def sheet(x=7, y=4, fill="#ffffff", stroke="#44546a"):
    return (f'<path d="M{x} {y}h13l6 6v18h-19z" fill="{fill}" stroke="{stroke}" stroke-width="1.5"/>'
            f'<path d="M{x+13} {y}v6h6" fill="#dde4ee" stroke="{stroke}" stroke-width="1.2"/>')


def folder(fill="#f2c14e", tab="#d99a1e", x=3, y=8, w=26, h=18):
    return (f'<path d="M{x} {y}h9l3 3h{w-12}v{h-3}h-{w}z" fill="{tab}" stroke="#8a6410" stroke-width="1"/>'
            f'<rect x="{x}" y="{y+5}" width="{w}" height="{h-5}" rx="1.5" fill="{fill}" stroke="#8a6410" stroke-width="1"/>')


def circle(cx, cy, r, fill, stroke="#1f3b5c", sw=1.5):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}"/>'


def globe(cx=16, cy=16, r=11):
    return (circle(cx, cy, r, "#4d9de0") +
            f'<path d="M{cx-r} {cy}h{2*r}M{cx} {cy-r}v{2*r}" stroke="#e8f4ff" stroke-width="1.2"/>'
            f'<ellipse cx="{cx}" cy="{cy}" rx="{r*0.45}" ry="{r}" fill="none" stroke="#e8f4ff" stroke-width="1.2"/>'
            f'<path d="M{cx-r*0.9} {cy-r*0.5}h{1.8*r}M{cx-r*0.9} {cy+r*0.5}h{1.8*r}" stroke="#e8f4ff" stroke-width="1"/>'
            f'<path d="M{cx-6} {cy-7}q4 2 2 5t3 5q-5 1-7-3z" fill="#5cb85c"/>')


def text(x, y, s, size=20, fill="#ffffff", weight="bold"):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans, Arial, sans-serif" font-size="{size}" '
            f'font-weight="{weight}" fill="{fill}" text-anchor="middle">{s}</text>')


def question():
    return circle(16, 16, 13, "#2f6fb3", "#1c4677") + text(16, 23, "?", 20)


def info():
    return circle(16, 16, 13, "#2f6fb3", "#1c4677") + text(16, 24, "i", 21)


def tree_of_boxes():
    return ('<path d="M9 9v14h9M9 16h9" fill="none" stroke="#44546a" stroke-width="1.5"/>'
            '<rect x="4" y="3" width="10" height="7" fill="#f2c14e" stroke="#8a6410"/>'
            '<rect x="17" y="12" width="11" height="7" fill="#7fb8e6" stroke="#1f4e79"/>'
            '<rect x="17" y="20" width="11" height="7" fill="#9ccc65" stroke="#3d6b1a"/>')


def padlock():
    return ('<path d="M10 15v-5a6 6 0 0 1 12 0v5" fill="none" stroke="#666" stroke-width="3"/>'
            '<rect x="6" y="14" width="20" height="15" rx="2" fill="#e0a526" stroke="#8a6410" stroke-width="1.5"/>'
            '<circle cx="16" cy="20" r="2.2" fill="#5a3e00"/><rect x="15" y="21" width="2" height="5" fill="#5a3e00"/>')


def red_cross():
    return ('<path d="M7 7l18 18M25 7l-18 18" stroke="#b71c1c" stroke-width="7" stroke-linecap="round"/>'
            '<path d="M7 7l18 18M25 7l-18 18" stroke="#e53935" stroke-width="4" stroke-linecap="round"/>')


def computer_with_globe():
    return ('<rect x="2" y="5" width="20" height="15" rx="1.5" fill="#cfd8dc" stroke="#455a64" stroke-width="1.5"/>'
            '<rect x="4.5" y="7.5" width="15" height="10" fill="#263238"/>'
            '<path d="M9 20h6l1 4h-8z" fill="#90a4ae"/><rect x="5" y="24" width="14" height="2.5" fill="#607d8b"/>'
            + globe(23, 21, 8))


def folder_with_arrows():
    return (folder() +
            '<path d="M11 21a5 5 0 0 1 9-3" fill="none" stroke="#1565c0" stroke-width="2.2"/>'
            '<path d="M21 14.5v4.5h-4.5z" fill="#1565c0"/>'
            '<path d="M21 21a5 5 0 0 1-9 3" fill="none" stroke="#2e7d32" stroke-width="2.2"/>'
            '<path d="M11 27.5v-4.5h4.5z" fill="#2e7d32"/>')


def person_with_globe():
    return (circle(11, 9, 5, "#f1c27d", "#8d5524") +
            '<path d="M2 29c0-8 4-12 9-12s9 4 9 12z" fill="#3f51b5" stroke="#1a237e" stroke-width="1.2"/>'
            + globe(23, 22, 8))


def new_sheet():
    return (sheet() + '<path d="M24 1l1.5 4 4 1.5-4 1.5-1.5 4-1.5-4-4-1.5 4-1.5z" fill="#fbc02d" stroke="#c49000" stroke-width=".8"/>')


def folder_green_tab():
    return folder(fill="#f2c14e", tab="#43a047")


def pieces_joined():
    return ('<path d="M8 8L24 10L16 24L8 8" fill="none" stroke="#546e7a" stroke-width="1.8"/>'
            '<rect x="3" y="3" width="10" height="10" fill="#e53935" stroke="#7f0000"/>'
            '<circle cx="24" cy="10" r="5.5" fill="#43a047" stroke="#1b5e20"/>'
            '<path d="M16 18l7 10h-14z" fill="#1e88e5" stroke="#0d47a1"/>')


def check_list():
    rows = ""
    for i, y in enumerate((8, 15, 22)):
        rows += (f'<rect x="8" y="{y-2.5}" width="5" height="5" fill="#fff" stroke="#44546a"/>'
                 f'<path d="M8.5 {y}l2 2 3.5-5" fill="none" stroke="#2e7d32" stroke-width="1.8"/>'
                 f'<path d="M15 {y}h8" stroke="#78909c" stroke-width="1.6"/>')
    return '<rect x="5" y="2" width="22" height="28" rx="1.5" fill="#fffde7" stroke="#44546a" stroke-width="1.5"/>' + rows


def scattered_pieces():
    return ('<rect x="3" y="4" width="9" height="9" fill="#e53935" stroke="#7f0000" transform="rotate(-12 7 8)"/>'
            '<circle cx="23" cy="8" r="5" fill="#43a047" stroke="#1b5e20"/>'
            '<path d="M6 28l5-10 5 10z" fill="#1e88e5" stroke="#0d47a1"/>'
            '<rect x="19" y="18" width="9" height="9" fill="#fbc02d" stroke="#8a6410" transform="rotate(20 23 22)"/>')


def overlapping_sheets():
    return ('<rect x="11" y="2" width="17" height="20" fill="#e3f2fd" stroke="#44546a"/>'
            '<rect x="7" y="6" width="17" height="20" fill="#f1f8e9" stroke="#44546a"/>'
            '<rect x="3" y="10" width="17" height="20" fill="#ffffff" stroke="#44546a" stroke-width="1.3"/>'
            '<path d="M6 15h11M6 19h11M6 23h11M6 27h7" stroke="#78909c" stroke-width="1.4"/>')


def civitect_logo():
    return ('<rect x="1.5" y="1.5" width="29" height="29" rx="5" fill="#1f4e79"/>'
            '<path d="M5 24l7-9 6 5 9-12" fill="none" stroke="#9ccc65" stroke-width="3"/>'
            '<rect x="5" y="5" width="8" height="6" fill="#f2c14e"/>' + text(21, 29, "C", 11, "#ffffff"))


def layer(colors):
    out = ""
    for i, c in enumerate(colors):
        y = 18 - i * 6
        out += f'<path d="M3 {y+4}l13-6 13 6-13 6z" fill="{c}" stroke="#263238" stroke-width="1"/>'
    return out


def directory_select():
    return folder() + circle(22, 22, 5, "#ffffff", "#1565c0", 2) + '<path d="M25.5 25.5l4 4" stroke="#1565c0" stroke-width="2.5"/>'


def drag():
    return sheet(5, 3) + '<path d="M18 16l10 10-4 0 2 4-2 1-2-4-3 3z" fill="#ffffff" stroke="#000" stroke-width="1"/>'


def area():
    return '<path d="M4 10l10-6 14 5-2 16-17 3z" fill="#9ccc65" stroke="#33691e" stroke-width="1.8"/>'


def line():
    return '<path d="M3 26l8-12 7 7 11-16" fill="none" stroke="#1565c0" stroke-width="3" stroke-linejoin="round"/>'


def point():
    return (circle(16, 16, 5, "#e53935", "#7f0000", 1.5) +
            '<path d="M16 4v6M16 22v6M4 16h6M22 16h6" stroke="#7f0000" stroke-width="1.5"/>')


def arrow_down():
    return '<path d="M16 27L5 13h7V4h8v9h7z" fill="#1e88e5" stroke="#0d47a1" stroke-width="1.5"/>'


def dot(color, dark):
    return circle(16, 16, 12, color, dark, 2)


def user():
    return (circle(16, 10, 6, "#f1c27d", "#8d5524") +
            '<path d="M4 30c0-9 5-13 12-13s12 4 12 13z" fill="#3f51b5" stroke="#1a237e" stroke-width="1.2"/>')


# 64 x 64 pictures of the object kinds and display kinds (drawn on 32 x 32).
def hatch(x0, y0, w, h, step=4, color="#333"):
    lines = ""
    for k in range(-h, w, step):
        lines += f'<path d="M{x0+k} {y0+h}l{h} -{h}" stroke="{color}" stroke-width=".8"/>'
    return f'<g clip-path="url(#c)">{lines}</g>'


AREA = '<path id="a" d="M4 9l11-5 13 4-2 17-16 3z"/>'


def area_with(inner, fill="none", stroke="#33691e"):
    return (f'<defs><clipPath id="c"><path d="M4 9l11-5 13 4-2 17-16 3z"/></clipPath></defs>'
            f'<path d="M4 9l11-5 13 4-2 17-16 3z" fill="{fill}" stroke="{stroke}" stroke-width="1.5"/>' + inner)


def edge_blocks():
    marks = "".join(f'<rect x="{x-1.5}" y="{y-1.5}" width="3" height="3" fill="#c62828"/>'
                    for x, y in ((9, 6.7), (21, 6), (27, 16), (18, 26), (7, 22), (4, 14)))
    return area_with(marks)


def offset_poly():
    return area_with('<path d="M7 11l8-4 10 3-1.6 13-13 2.4z" fill="none" stroke="#1565c0" stroke-width="1.2" stroke-dasharray="2 1"/>')


def wide_narrow():
    return area_with('', stroke="#6a1b9a") + '<path d="M4 9l11-5 13 4" fill="none" stroke="#6a1b9a" stroke-width="4"/>'


def boundary_signature():
    ticks = "".join(f'<path d="M{x} {y}l{dx} {dy}" stroke="#c62828" stroke-width="1.2"/>'
                    for x, y, dx, dy in ((8, 7, 1, 3), (13, 5, 1, 3), (20, 6, -1, 3), (26, 10, -3, 1),
                                         (25, 18, -3, 0), (18, 26, 0, -3), (9, 27, 1, -3), (5, 18, 3, 0)))
    return area_with(ticks)


def boundary_only():
    return area_with('', stroke="#263238")


def poly_sections():
    return area_with('<path d="M4 9l11-5M28 8l-2 17M10 28l-6-19" stroke="#c62828" stroke-width="3"/>')


def edge_hatch():
    return area_with(hatch(0, 0, 32, 32, 3, "#2e7d32") +
                     '<path d="M8 11l7-3 9 3-1.4 11-11 2z" fill="#ffffff" stroke="none"/>')


def fill_area():
    return area_with('', fill="#9ccc65")


def hatch_area():
    return area_with(hatch(0, 0, 32, 32))


def fill_hatch_area():
    return area_with(hatch(0, 0, 32, 32), fill="#c5e1a5")


def lawn_hatch():
    tufts = "".join(f'<path d="M{x} {y}l-1.5-3M{x} {y}v-3.5M{x} {y}l1.5-3" stroke="#2e7d32" stroke-width=".9"/>'
                    for x, y in ((9, 12), (16, 10), (22, 13), (12, 19), (19, 20), (24, 22), (9, 25), (15, 26)))
    return area_with(tufts, fill="#f1f8e9")


def corner_closed():
    return ('<path d="M6 26V6h20" fill="none" stroke="#263238" stroke-width="2"/>'
            '<rect x="3" y="3" width="6" height="6" fill="#c62828"/>'
            '<rect x="14" y="3" width="5" height="6" fill="#c62828"/><rect x="3" y="14" width="6" height="5" fill="#c62828"/>')


def corner_open_with():
    return ('<path d="M6 26V6h20" fill="none" stroke="#263238" stroke-width="2"/>'
            '<rect x="3" y="3" width="6" height="6" fill="#1565c0"/>'
            '<rect x="15" y="3" width="5" height="6" fill="#c62828"/><rect x="3" y="15" width="6" height="5" fill="#c62828"/>')


def corner_open_without():
    return ('<path d="M6 26V6h20" fill="none" stroke="#263238" stroke-width="2"/>'
            '<rect x="15" y="3" width="5" height="6" fill="#c62828"/><rect x="3" y="15" width="6" height="5" fill="#c62828"/>')


# The line display kinds: one line drawn as each kind (the page "linear").
LINE_PATH = "M4 26L13 12l8 8 8-13"


def line_kind(*strokes):
    return "".join(f'<path d="{LINE_PATH}" transform="translate({dx} {dy})" fill="none" stroke="{colour}" '
                   f'stroke-width="{width}" stroke-linejoin="round"/>' for dx, dy, colour, width in strokes)


def line_kind_blocks():
    return (line_kind((0, 0, "#212121", 1.2)) +
            "".join(f'<path d="M{x-1.5} {y}h3l-1.5 -3z" fill="#212121"/>'
                    for x, y in ((6, 23), (10, 17), (15, 14), (19, 18), (24, 14), (27, 10))))


def line_kind_end_blocks():
    return (line_kind((0, 0, "#212121", 1.5)) + circle(4, 26, 2.5, "#1565c0", "#0d47a1", 1) +
            '<path d="M29 7l-1 6-4-3z" fill="#c62828"/>')


def line_kind_parking():
    return (line_kind((0, 0, "#212121", 1.2)) +
            "".join(f'<rect x="-3" y="0.8" width="6" height="4" fill="#bbdefb" stroke="#0d47a1" stroke-width="0.8" '
                    f'transform="translate({x} {y}) rotate({r})"/>' for x, y, r in ((8.5, 19, -57), (17, 16, 45), (25, 13.5, -58))) +
            circle(11.5, 16.5, 1.6, "#43a047", "#1b5e20", 0.6))


def area_kind_big():
    return area_with('', fill="#c5e1a5") + text(16, 21, "F", 11, "#33691e")


# Record tool bar of the table windows.
def rec_close():
    return sheet() + '<path d="M12 14l8 8M20 14l-8 8" stroke="#c62828" stroke-width="2.5"/>'


def rec_new():
    return new_sheet()


def rec_delete():
    return sheet() + '<path d="M11 18h10" stroke="#c62828" stroke-width="3"/>'


def rec_copy():
    return ('<rect x="10" y="3" width="16" height="19" fill="#e3f2fd" stroke="#44546a" stroke-width="1.3"/>'
            '<rect x="5" y="9" width="16" height="19" fill="#ffffff" stroke="#44546a" stroke-width="1.3"/>')


def rec_arrow(kind):
    tri = {"first": '<path d="M9 6v20M25 6L11 16l14 10z"/>', "prev": '<path d="M23 6L9 16l14 10z"/>',
           "next": '<path d="M9 6l14 10-14 10z"/>', "last": '<path d="M23 6v20M7 6l14 10-14 10z"/>'}[kind]
    return f'<g fill="#1e88e5" stroke="#0d47a1" stroke-width="2" stroke-linejoin="round">{tri}</g>'


def rec_show_elements():
    return (area_with('', fill="#e3f2fd", stroke="#1565c0") +
            circle(22, 21, 6, "#ffffffaa", "#263238", 2) + '<path d="M26 25l4 4" stroke="#263238" stroke-width="3"/>')


def rec_table():
    grid = "".join(f'<path d="M3 {y}h26" stroke="#44546a" stroke-width="1"/>' for y in (11, 17, 23))
    return ('<rect x="3" y="5" width="26" height="23" fill="#ffffff" stroke="#44546a" stroke-width="1.5"/>'
            '<rect x="3" y="5" width="26" height="6" fill="#90caf9"/>' + grid +
            '<path d="M12 5v23M21 5v23" stroke="#44546a" stroke-width="1"/>')


def rec_form():
    rows = "".join(f'<path d="M6 {y}h6" stroke="#44546a" stroke-width="1.5"/>'
                   f'<rect x="14" y="{y-2.5}" width="12" height="5" fill="#ffffff" stroke="#44546a"/>'
                   for y in (10, 17, 24))
    return '<rect x="3" y="4" width="26" height="25" rx="1.5" fill="#eceff1" stroke="#44546a" stroke-width="1.5"/>' + rows


# The project window: drawings, texts, tables, attribute data, multimedia,
# raster, and the open and load symbols of a project.
def drawing_map():
    return ('<rect x="3" y="5" width="26" height="22" rx="1.5" fill="#e8f5e9" stroke="#2e5d34" stroke-width="1.5"/>'
            '<path d="M3 18l8-6 6 5 5-4 7 5" fill="none" stroke="#1565c0" stroke-width="1.8"/>'
            '<path d="M9 27l4-12 6 12" fill="#c8e6c9" stroke="#2e7d32" stroke-width="1.2"/>'
            '<rect x="20" y="8" width="6" height="5" fill="#e53935" stroke="#7f0000"/>')


def text_sheet():
    return sheet() + ''.join(f'<path d="M10 {y}h12" stroke="#1565c0" stroke-width="1.5"/>' for y in (14, 18, 22, 26))


def table_sheet():
    grid = ''.join(f'<path d="M4 {y}h24" stroke="#2e7d32" stroke-width="1"/>' for y in (12, 18, 24))
    return ('<rect x="4" y="5" width="24" height="24" fill="#ffffff" stroke="#2e7d32" stroke-width="1.5"/>'
            '<rect x="4" y="5" width="24" height="6" fill="#a5d6a7"/>' + grid +
            '<path d="M12 5v24M20 5v24" stroke="#2e7d32" stroke-width="1"/>')


def database_drum():
    return ('<path d="M6 8v16c0 3 4.5 5 10 5s10-2 10-5v-16" fill="#90caf9" stroke="#1f4e79" stroke-width="1.5"/>'
            '<ellipse cx="16" cy="8" rx="10" ry="4.5" fill="#bbdefb" stroke="#1f4e79" stroke-width="1.5"/>'
            '<path d="M6 14c0 3 4.5 5 10 5s10-2 10-5M6 20c0 3 4.5 5 10 5s10-2 10-5" fill="none" stroke="#1f4e79" stroke-width="1.2"/>')


def film_strip():
    holes = ''.join(f'<rect x="{x}" y="7" width="2.5" height="2.5" fill="#fff"/>'
                    f'<rect x="{x}" y="22.5" width="2.5" height="2.5" fill="#fff"/>' for x in (5, 10, 15, 20, 25))
    return ('<rect x="3" y="5" width="26" height="22" rx="1.5" fill="#37474f" stroke="#263238" stroke-width="1.2"/>'
            + holes + '<rect x="6" y="11" width="9" height="10" fill="#4fc3f7"/><rect x="17" y="11" width="9" height="10" fill="#ffb74d"/>')


def raster_image():
    cells = ''.join(f'<rect x="{4 + 6 * (i % 4)}" y="{5 + 6 * (i // 4)}" width="6" height="6" fill="{c}"/>'
                    for i, c in enumerate(["#8d6e63", "#a1887f", "#66bb6a", "#43a047",
                                           "#a1887f", "#66bb6a", "#43a047", "#2e7d32",
                                           "#66bb6a", "#64b5f6", "#42a5f5", "#43a047",
                                           "#64b5f6", "#42a5f5", "#1e88e5", "#66bb6a"]))
    return cells + '<rect x="4" y="5" width="24" height="24" fill="none" stroke="#37474f" stroke-width="1.5"/>'


ICONS = {
    # icons
    "AICOCIVITECT": (32, civitect_logo), "AAAAAAPICO": (32, civitect_logo), "ICON": (32, civitect_logo),
    "ICOINFO": (32, info), "ICOQUESTION": (32, question), "ICONEU_VO": (32, new_sheet),
    "ICOLAYER": (32, lambda: layer(["#90caf9", "#a5d6a7", "#ffe082"])),
    "ICOLAYER1": (32, lambda: layer(["#90caf9"])), "ICOLAYER2": (32, lambda: layer(["#90caf9", "#a5d6a7"])),
    "ICODIRSEL": (32, directory_select),
    "ICOOBJVERWFLAECHE": (32, area), "ICOOBJVERWLINIE": (32, line), "ICOOBJVERWPUNKT": (32, point),
    "ICOOVRED": (8, lambda: dot("#e53935", "#7f0000")), "ICOOVGREEN": (8, lambda: dot("#43a047", "#1b5e20")),
    "icoSB_User": (16, user),
    "ICOACADMAP": (16, drawing_map), "ICOPM_TEXTE": (16, text_sheet), "ICOPM_TABELLEN": (16, table_sheet),
    "ICOPM_SACHDATEN": (16, database_drum), "ICOPM_MULTIMEDIA": (16, film_strip), "ICOPM_RASTER": (16, raster_image),
    # bitmaps
    "ICODRAG": (32, drag), "BMPARROWDOWN": (16, arrow_down),
    "BMPOBJVERWFLAECHE": (64, area), "BMPOBJVERWPUNKT": (64, point), "BMPOBJVERWLINIE": (64, line),
    "BMPOVFLAECHE1": (64, area_kind_big),
    "BMPOVSYMGESCHL": (48, corner_closed), "BMPOVSYMOFFECK": (64, corner_open_with),
    "BMPOVSYMOFFOHNEECK": (64, corner_open_without),
    "BMPOVDARSTFLBLOCK": (64, edge_blocks), "BMPOVDARSTFLVPOLY": (64, offset_poly),
    "BMPOVDARSTFLBRSCHM": (64, wide_narrow), "BMPOVDARSTFLBRUMSIG": (64, boundary_signature),
    "BMPOVDARSTFLBRUMGRENZ": (64, boundary_only), "BMPOVDARSTFLBRRSPOLY": (64, poly_sections),
    "BMPOVDARSTFL_HF": (64, fill_hatch_area), "BMPOVRASENSCHRAFFUR": (64, lawn_hatch),
    "BMPOVDARSTFLFUELL": (64, fill_area), "BMPOVDARSTFLSCHRAFF": (64, hatch_area),
    "BMPOVDARSTLINIE": (64, lambda: line_kind((0, 0, "#212121", 2))),
    "BMPOVDARSTDOPPPOLY": (64, lambda: line_kind((1.5, 1.5, "#c62828", 2.5), (0, 0, "#212121", 1))),
    "BMPOVDARSTDOPPPOLYLI": (64, lambda: line_kind((-1.5, -1.5, "#c62828", 2.5), (0, 0, "#212121", 1))),
    "BMPOVDARSTDREIPOLYLI": (64, lambda: line_kind((-1.8, -1.8, "#c62828", 2), (1.8, 1.8, "#9e9e9e", 2),
                                                    (0, 0, "#212121", 1))),
    "BMPOVDARSTPOLYBLOCK": (64, line_kind_end_blocks), "BMPOVDARSTLINIEBLOCK": (64, line_kind_blocks),
    "BMPOVDARSTLINIESTP": (64, line_kind_parking),
    # record tool bar
    "TBRECCLOSE": (16, rec_close), "TBRECNEW": (16, rec_new), "TBRECDELETE": (16, rec_delete),
    "TBRECCOPY": (16, rec_copy), "TBRECFIRST": (16, lambda: rec_arrow("first")),
    "TBRECPREV": (16, lambda: rec_arrow("prev")), "TBRECNEXT": (16, lambda: rec_arrow("next")),
    "TBRECLAST": (16, lambda: rec_arrow("last")), "TBRECSHOW": (16, rec_show_elements),
    "TBRECTABLE": (16, rec_table), "TBRECFORM": (16, rec_form),
}


# The designation explorer's tree (and object management's): the root, the
# fifteen sections of the plan-sign ordinance in their map colours, and the
# nine pictures of the icon library.
PLANZV_COLOURS = ["#e57373", "#ef9a9a", "#ffb74d", "#ba68c8", "#9e9e9e", "#fff176", "#4dd0e1", "#ffd54f",
                  "#81c784", "#64b5f6", "#a1887f", "#aed581", "#7986cb", "#f48fb1", "#90a4ae"]


def objects_root():
    return (tree_of_boxes() + '<circle cx="25" cy="7" r="5" fill="#c62828" stroke="#7f0000"/>'
            + text(25, 10, "C", 8))


def plan_section(number):
    return (f'<rect x="2" y="2" width="28" height="28" rx="3" fill="{PLANZV_COLOURS[number - 1]}" '
            'stroke="#37474f" stroke-width="2"/>' + text(16, 23, str(number), 18, "#212121"))


def house():
    return ('<path d="M4 15L16 4l12 11" fill="none" stroke="#8d2f1f" stroke-width="3"/>'
            '<rect x="8" y="14" width="16" height="14" fill="#ffcc80" stroke="#6d4c41" stroke-width="1.5"/>'
            '<rect x="14" y="19" width="5" height="9" fill="#6d4c41"/>')


def tree():
    return ('<rect x="14" y="19" width="4" height="10" fill="#6d4c41"/>'
            + circle(16, 13, 10, "#66bb6a", "#2e7d32"))


def car():
    return ('<path d="M4 19l3-7h18l3 7v5H4z" fill="#42a5f5" stroke="#0d47a1" stroke-width="1.5"/>'
            '<rect x="9" y="13" width="14" height="5" fill="#e3f2fd"/>'
            + circle(10, 24, 3, "#263238", "#000") + circle(22, 24, 3, "#263238", "#000"))


def street_lamp():
    return ('<path d="M12 29V6h8" fill="none" stroke="#455a64" stroke-width="2.5"/>'
            '<path d="M18 6h8l-2 5h-4z" fill="#ffee58" stroke="#f9a825" stroke-width="1.2"/>')


def bench_furniture():
    return ('<rect x="4" y="12" width="24" height="5" fill="#a1887f" stroke="#5d4037"/>'
            '<rect x="4" y="6" width="24" height="4" fill="#bcaaa4" stroke="#5d4037"/>'
            '<path d="M7 17v10M25 17v10" stroke="#5d4037" stroke-width="2.5"/>')


def person():
    return (circle(16, 7, 4.5, "#ffcc80", "#6d4c41")
            + '<path d="M16 12v10M8 16h16M16 22l-6 8M16 22l6 8" stroke="#1565c0" stroke-width="3" fill="none"/>')


def swept_path():
    return ('<path d="M4 28C6 14 14 6 28 4" fill="none" stroke="#546e7a" stroke-width="2"/>'
            '<path d="M10 29C12 19 18 12 29 10" fill="none" stroke="#546e7a" stroke-width="2" stroke-dasharray="3 2"/>'
            '<rect x="20" y="2" width="8" height="5" fill="#ef5350" transform="rotate(-15 24 4)"/>')


def turning_area():
    return ('<path d="M4 28V14a12 12 0 0 1 24 0v14" fill="none" stroke="#546e7a" stroke-width="2.5"/>'
            '<path d="M10 28V14a6 6 0 0 1 12 0v14" fill="none" stroke="#90a4ae" stroke-width="1.5"/>'
            '<path d="M16 6l-3 3M16 6l3 3" stroke="#ef5350" stroke-width="2"/>')


ICONS.update({"ICOFS2": (16, objects_root), "ICOKORVA": (16, civitect_logo), "ICOHAUS": (16, house),
              "ICOBAUM": (16, tree), "ICOAUTO": (16, car), "ICOLEUCHTE": (16, street_lamp),
              "ICOMOEBEL": (16, bench_furniture), "ICOMENSCH": (16, person),
              "ICOSCHLEPPKURVE": (16, swept_path), "ICOWENDEANLAGE": (16, turning_area)})
ICONS.update({f"ICOPLANZV{n:02d}": (16, (lambda n=n: plan_section(n))) for n in range(1, 16)})
# The project explorer, the load dialog and the project window's tabs: a
# folder per category, open or closed, with the category's emblem; one sheet
# with the emblem per file of a category.
def open_folder(fill="#f7d774", back="#d99a1e"):
    return (f'<path d="M3 8h9l3 3h12v5H3z" fill="{back}" stroke="#8a6410" stroke-width="1"/>'
            f'<path d="M3 27l4-12h23l-4 12z" fill="{fill}" stroke="#8a6410" stroke-width="1"/>')


def emblem(kind, x=17, y=15, s=1.0):
    g = {
        "plan": '<rect x="0" y="0" width="12" height="10" fill="#e3f2fd" stroke="#1565c0"/>'
                '<path d="M2 8l3-5 3 3 2-4" fill="none" stroke="#1565c0" stroke-width="1.2"/>',
        "drawing": '<path d="M1 11L6 0l5 11" fill="none" stroke="#1565c0" stroke-width="1.6"/>'
                   '<path d="M3 7h6" stroke="#1565c0" stroke-width="1.2"/>' + '<circle cx="6" cy="1" r="1.4" fill="#c62828"/>',
        "raster": '<rect x="0" y="0" width="12" height="10" fill="#bbdefb" stroke="#37474f"/>'
                  '<path d="M0 10l4-5 3 3 2-2 3 4z" fill="#43a047"/><circle cx="9" cy="3" r="1.5" fill="#fbc02d"/>',
        "text": '<rect x="0" y="0" width="10" height="12" fill="#ffffff" stroke="#37474f"/>'
                '<path d="M2 3h6M2 5.5h6M2 8h6M2 10.5h4" stroke="#1565c0" stroke-width="1"/>',
        "table": '<rect x="0" y="0" width="12" height="10" fill="#ffffff" stroke="#2e7d32"/>'
                 '<rect x="0" y="0" width="12" height="3" fill="#81c784"/>'
                 '<path d="M0 6.5h12M4 0v10M8 0v10" stroke="#2e7d32" stroke-width=".8"/>',
        "data": '<ellipse cx="6" cy="2" rx="6" ry="2" fill="#ce93d8" stroke="#6a1b9a"/>'
                '<path d="M0 2v8a6 2 0 0 0 12 0V2" fill="#ba68c8" stroke="#6a1b9a"/>'
                '<path d="M0 6a6 2 0 0 0 12 0" fill="none" stroke="#6a1b9a"/>',
        "media": '<rect x="0" y="0" width="12" height="10" fill="#37474f" stroke="#263238"/>'
                 '<path d="M4 2.5v5l4.5-2.5z" fill="#ffffff"/>'
                 '<path d="M1 1h1M1 9h1M10 1h1M10 9h1" stroke="#ffffff" stroke-width="1"/>',
        "map": '<path d="M0 2l4-2 4 2 4-2v10l-4 2-4-2-4 2z" fill="#c8e6c9" stroke="#2e7d32"/>'
               '<path d="M4 0v10M8 2v10" stroke="#2e7d32" stroke-width=".8"/>'
               '<path d="M1 7l3-2 3 2 4-3" fill="none" stroke="#c62828" stroke-width="1"/>',
    }[kind]
    return f'<g transform="translate({x} {y}) scale({s})">{g}</g>'


def category_folder(kind, opened):
    return (open_folder() if opened else folder()) + emblem(kind)


def category_file(kind):
    return sheet() + emblem(kind, 10, 13, 1.1)


def project_folder(opened):
    return category_folder("plan", opened)


def project_load():
    return (folder() + emblem("plan") +
            '<path d="M4 4h7V1l5 5-5 5V8H4z" fill="#43a047" stroke="#1b5e20" stroke-width=".8"/>')


def project_explorer():
    return tree_of_boxes() + emblem("plan", 2, 20, 0.8)


PROJECT_ICONS = {
    "ICOPROJEKTOPEN": (32, lambda: project_folder(True)), "ICOPROJEKTCLOSED": (32, lambda: project_folder(False)),
    "ICOPROJEKTLADEN_VO": (32, project_load), "ICOPM_EXPLORER": (32, project_explorer),
}
for _kind, _name, _file in (("drawing", "ZEICHNUNGEN", "ZEICHNUNG"), ("raster", "RASTER", "RASTER"),
                            ("text", "TEXTE", "TEXTE"), ("table", "TABELLEN", "TABELLEN"),
                            ("data", "SACHDAT", "SACHDAT"), ("media", "MM", "MM")):
    PROJECT_ICONS[f"ICO{_name}OFFEN"] = (32, lambda k=_kind: category_folder(k, True))
    PROJECT_ICONS[f"ICO{_name}GESCHLOSSEN"] = (32, lambda k=_kind: category_folder(k, False))
    PROJECT_ICONS[f"ICO{_file}"] = (32, lambda k=_kind: category_file(k))
ICONS.update(PROJECT_ICONS)


# The object list of a balance: its root, areas, lines and points (16 x 16).
def balance_area():
    return '<rect x="4" y="7" width="24" height="18" fill="#66bb6a" stroke="#2e7d32" stroke-width="2"/>'


def balance_line():
    return '<path d="M4 27L28 5" stroke="#1e63c4" stroke-width="4" stroke-linecap="round"/>'


def balance_point(cx=16, cy=16, r=7):
    return circle(cx, cy, r, "#e53935", "#8e1b18", 2)


def balance_all():
    return ('<path d="M3 9l14-5 12 7-3 16-19 1z" fill="#66bb6a" stroke="#2e7d32" stroke-width="1.5"/>'
            '<path d="M3 25L29 7" stroke="#1e63c4" stroke-width="3" stroke-linecap="round"/>'
            + balance_point(22, 22, 5))


# The balance schemas' trees: the sum element and groups (coloured
# rectangles) and the areas (a white sheet with a blue border), 16 x 16.
def balance_group():
    return ('<rect x="2" y="3" width="15" height="11" fill="#e53935" stroke="#8e1b18" stroke-width="1.5"/>'
            '<rect x="15" y="9" width="15" height="11" fill="#fbc02d" stroke="#8a6410" stroke-width="1.5"/>'
            '<rect x="6" y="17" width="15" height="12" fill="#43a047" stroke="#1b5e20" stroke-width="1.5"/>')


def balance_schema_area():
    return '<rect x="6" y="3" width="20" height="26" fill="#ffffff" stroke="#1e63c4" stroke-width="3"/>'


ICONS.update({"ICOFLBILGRUPPE": (16, balance_group), "ICOFLBILFLAECHE": (16, balance_schema_area)})

ICONS.update({"ICOFLPULI": (16, balance_all), "ICOFLAECHE": (16, balance_area), "ICOLINIE": (16, balance_line),
              "ICOPUNKT": (16, lambda: balance_point())})

# The main tool bar's strip: fifteen 24 x 24 pictures, numbered from 1.
STRIP = [question, tree_of_boxes, padlock, red_cross, None, globe, computer_with_globe,
         folder_with_arrows, person_with_globe, new_sheet, folder_green_tab, pieces_joined,
         check_list, scattered_pieces, overlapping_sheets]


def main():
    names = []
    for name, (size, draw) in ICONS.items():
        body = f'<g transform="scale({size / 32})">{draw()}</g>'
        with open(os.path.join(HERE, name + ".svg"), "w") as f:
            f.write(svg(size, body))
        names.append(name + ".svg")
    parts = ""
    for i, draw in enumerate(STRIP):
        if draw:
            parts += f'<g transform="translate({i * 24} 0) scale(0.75)">{draw()}</g>'
    with open(os.path.join(HERE, "bmpCV6Toolbar.svg"), "w") as f:
        f.write(svg(24, parts, 360, 24))
    names.append("bmpCV6Toolbar.svg")
    with open(os.path.join(HERE, "icons.qrc"), "w") as f:
        f.write('<RCC>\n  <qresource prefix="/icons">\n')
        for n in sorted(names):
            f.write(f"    <file>{n}</file>\n")
        f.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
