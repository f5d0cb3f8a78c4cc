"""Synthetic gel and blot images with exact band masks.

An image is drawn in "signal" space (0 = no protein, 1 = saturated), where
bands add signal. Then it is written as the scanner would: dark bands on a
light background (film, stained gels) or light bands on a dark one
(fluorescence), in 8 or 16 bits. The program's grey copy of such an image is
`gray8(raw, invert=True)`, the same conversion the C++ code makes.

Every band has a known outline: the pixels where its own profile reaches half
of its peak. The mask of an image is the union of those outlines; smears,
streaks, dust and scratches never belong to it.
"""
from dataclasses import dataclass, field

import numpy as np
from PIL import Image


@dataclass
class Band:
    row: int          # which protein (row of bands across lanes)
    lane: int         # lane index from the left
    box: tuple        # (min x, min y, max x, max y) of the band's mask, inclusive


@dataclass
class Gel:
    raw: np.ndarray           # uint8 or uint16, the image as stored
    dark_bands: bool          # True: dark bands on a light background
    mask: np.ndarray          # bool, band pixels
    bands: list = field(default_factory=list)
    n_lanes: int = 0
    n_rows: int = 0
    invert: bool = True       # the program's invert setting the image is read with
    marks: list = field(default_factory=list)  # (x, y, radius) of specks, hot pixels and dust


@dataclass
class Variation:
    """Ranges the generator draws from; `wide()` widens them for testing."""
    width: tuple = (500, 3000)
    aspect: tuple = (0.45, 1.35)        # height / width
    lanes: tuple = (4, 20)
    rows: tuple = (1, 6)
    band_fill: tuple = (0.5, 0.86)      # band width / lane pitch
    band_aspect: tuple = (0.14, 0.6)    # band height / band width
    amplitude: tuple = (0.14, 1.0)
    noise: tuple = (0.002, 0.03)
    smile: float = 1.0
    tilt: float = 1.0
    dark_band_share: float = 0.3        # share of images whose grey copy shows dark bands
    missing_band_share: float = 0.08    # bands left out (empty lane slots)
    sixteen_bit_share: float = 0.4
    min_band_net_px: float = 0.0        # least band height once scaled to the network input
    lane_gain: tuple = (0.35, 1.0)      # amplitude factor per lane
    row_amp: tuple = (0.5, 1.0)         # amplitude factor per row
    saturating_share: float = 0.25      # images with some bands beyond the top of the range
    rows_top: float = 0.06              # share of the height above the first row
    # "gel" draws the images above; "blot" and "agarose" draw camera images
    # with the settings below (see generate_imager).
    kind: str = "gel"
    peak_levels: tuple = (40.0, 150.0)  # strongest band, grey levels above the background
    background_levels: tuple = (0.0, 6.0)
    read_noise: tuple = (0.2, 1.2)      # grey levels
    shot_noise: tuple = (0.0, 0.4)      # variance per grey level of signal
    stored_dark_share: float = 0.0      # images stored dark-on-light (film scans)
    wells_share: float = 0.0            # agarose gels with wells over the lanes
    second_comb_share: float = 0.0      # ... and a second comb row further down
    slab_share: float = 0.0             # images with the gel slab on another surround
    ladder_share: float = 0.0           # images whose first lane is a ladder
    lettering_share: float = 0.0
    hot_pixels: tuple = (0.0, 0.0)      # hot pixels per million pixels
    specks: tuple = (0, 0)              # dust specks of a few pixels
    jpeg_share: float = 0.0             # 8-bit images stored as JPEG
    max_levels: float = 255.0           # the camera's top, in grey levels
    strip_share: float = 0.0            # images with one row drawn as a loading-control strip
    companion_share: float = 0.0        # ... with a fainter row of bands just above or below it
    blobs: tuple = (0, 0)               # faint blobs off the bands
    lane_smears: tuple = (0, 0)         # faint smears in the lanes between the rows
    strip_cut: tuple = (1.5, 2.5)       # width of a strip's cuts between lanes, pixels at the network's scale
    band_specks: tuple = (0, 0)         # specks and dark dust drawn on bands
    band_hot_pixels: tuple = (0, 0)     # hot pixels drawn on bands

    @staticmethod
    def wide():
        # Wider in size, lane count, band shape, contrast and noise. The lane
        # geometry stays within what the detection flow is built for: bands
        # wider than the gaps between lanes (else it fills every gap with an
        # interpolated band) and rows that stay within 1.5 band heights of
        # the leftmost band (its search window).
        return Variation(width=(400, 4000), aspect=(0.35, 1.6), lanes=(3, 24), rows=(1, 7),
                         band_fill=(0.6, 0.88), band_aspect=(0.1, 0.7), amplitude=(0.12, 1.0),
                         noise=(0.002, 0.035), smile=0.4, tilt=0.4, missing_band_share=0.0,
                         min_band_net_px=5.0)


def u(rng, lo_hi):
    return float(rng.uniform(lo_hi[0], lo_hi[1]))


def smooth_field(rng, h, w, cells, amplitude):
    """Low-frequency unevenness: a coarse random grid upscaled with bicubic."""
    grid = rng.normal(0.0, 1.0, (cells, cells)).astype(np.float32)
    img = Image.fromarray(grid, mode="F").resize((w, h), Image.BICUBIC)
    f = np.array(img, dtype=np.float32)
    f /= max(1e-6, float(np.abs(f).max()))
    return f * amplitude


def background(rng, h, w):
    base = u(rng, (0.0, 0.3))
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    angle = rng.uniform(0, 2 * np.pi)
    ramp = (np.cos(angle) * xx / w + np.sin(angle) * yy / h)
    ramp -= ramp.min()
    bg = base + u(rng, (0.0, 0.25)) * ramp
    bg += smooth_field(rng, h, w, int(rng.integers(3, 9)), u(rng, (0.0, 0.12)))
    if rng.random() < 0.3:  # vignetting
        r2 = ((xx / w - 0.5) ** 2 + (yy / h - 0.5) ** 2)
        bg += u(rng, (-0.15, 0.15)) * r2
    return bg


def band_profile(rng, bw, bh):
    """A function drawing one band into a window; returns (value, mask) arrays."""
    p = u(rng, (2.0, 8.0))            # horizontal flatness
    q = u(rng, (2.0, 5.0))            # vertical flatness
    skew = u(rng, (-0.3, 0.6)) if rng.random() < 0.4 else 0.0
    bow = u(rng, (-0.35, 0.35)) if rng.random() < 0.5 else 0.0   # smile inside a band
    edge = u(rng, (0.0, 0.5)) if rng.random() < 0.25 else 0.0    # brighter band ends
    ln2 = np.float32(np.log(2.0))

    def draw(dx, dy):
        uu = dx / (bw / 2.0)
        vv = (dy - bow * bh * uu * uu) / (bh / 2.0)
        vv = np.where(vv > 0, vv / (1.0 + skew), vv / (1.0 - 0.5 * skew))
        fx = np.exp(-ln2 * np.abs(uu) ** p)
        fy = np.exp(-ln2 * np.abs(vv) ** q)
        shape = fx * fy
        return shape * (1.0 + edge * np.clip(np.abs(uu), 0, 1) ** 4), shape >= 0.5

    return draw


def add_lines(rng, sig, count, amp_range, width_range):
    """Scratches and streaks: thin straight lines of random direction."""
    h, w = sig.shape
    for _ in range(count):
        amp = u(rng, amp_range) * (1 if rng.random() < 0.5 else -1)
        thick = u(rng, width_range)
        if rng.random() < 0.5:  # long streak along a main axis
            if rng.random() < 0.5:
                x = rng.uniform(0, w)
                x0, x1, y0, y1 = x, x + rng.normal(0, 0.02 * w), 0, h
            else:
                y = rng.uniform(0, h)
                x0, x1, y0, y1 = 0, w, y, y + rng.normal(0, 0.02 * h)
        else:
            x0, y0 = rng.uniform(0, w), rng.uniform(0, h)
            length = rng.uniform(0.05, 0.5) * max(w, h)
            a = rng.uniform(0, np.pi)
            x1, y1 = x0 + length * np.cos(a), y0 + length * np.sin(a)
        lx0, lx1 = int(max(0, min(x0, x1) - thick - 2)), int(min(w, max(x0, x1) + thick + 2))
        ly0, ly1 = int(max(0, min(y0, y1) - thick - 2)), int(min(h, max(y0, y1) + thick + 2))
        if lx1 <= lx0 or ly1 <= ly0:
            continue
        yy, xx = np.mgrid[ly0:ly1, lx0:lx1].astype(np.float32)
        dx, dy = x1 - x0, y1 - y0
        n = max(1e-6, np.hypot(dx, dy))
        t = np.clip(((xx - x0) * dx + (yy - y0) * dy) / (n * n), 0, 1)
        d = np.hypot(xx - (x0 + t * dx), yy - (y0 + t * dy))
        sig[ly0:ly1, lx0:lx1] += amp * np.exp(-(d / max(0.5, thick / 2)) ** 2)


def spot_window(shape, cx, cy, rx, ry, offset=0.5):
    """Where a spot centred at (cx, cy) with radii rx, ry is drawn: three
    radii out, clipped to an image of `shape`. Returns the window (an index
    of the image) and each of its pixels' x and y offsets from the centre
    (pixel centres at `offset`), or None when no pixel of it lies in the
    image."""
    h, w = shape
    x0, x1 = int(max(0, cx - 3 * rx)), int(min(w, cx + 3 * rx + 1))
    y0, y1 = int(max(0, cy - 3 * ry)), int(min(h, cy + 3 * ry + 1))
    if x1 <= x0 or y1 <= y0:
        return None
    yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float32)
    return np.s_[y0:y1, x0:x1], xx + offset - cx, yy + offset - cy


def add_dust(rng, sig, count, scale, marks):
    h, w = sig.shape
    for _ in range(count):
        r = u(rng, (0.7, 4.0)) * scale
        cx, cy = rng.uniform(0, w), rng.uniform(0, h)
        marks.append((cx, cy, r))
        amp = u(rng, (0.1, 0.8)) * (1 if rng.random() < 0.6 else -1)
        spot = spot_window(sig.shape, cx, cy, r, r, offset=0.0)
        if spot is None:
            continue
        window, dx, dy = spot
        sig[window] += amp * np.exp(-(dx ** 2 + dy ** 2) / (r * r))


@dataclass
class Layout:
    """Where the lanes and rows of bands of one image lie."""
    centres: list       # lane centres (x)
    bw: float           # sample band width
    bh: float           # sample band height
    rows_y: np.ndarray  # row centres (y) at the left edge
    all_rows: np.ndarray  # the same with the ladder's own bands, sorted
    peak_amp: float     # the largest band amplitude drawn (signal units)
    saturating: bool    # some bands were drawn beyond the top of the range
    strips: list = field(default_factory=list)  # Strip records, cut into lanes by finish_strips


def draw_bands(rng, var, sig, mask, ladder=None):
    """Lanes and rows of bands (with smears) added into `sig`, their outlines
    into `mask`. Returns the bands and the layout. `ladder`, when given, is
    (lane, height factor, extra rows): that lane's bands are thinner and it
    has bands of its own between the sample rows."""
    h, w = sig.shape
    n_lanes = int(rng.integers(var.lanes[0], var.lanes[1] + 1))
    fill = u(rng, var.band_fill)
    strip = var.strip_share > 0 and rng.random() < var.strip_share
    left = u(rng, (0.02, 0.12)) * w
    # The right margin leaves room for the detection flow, which ignores
    # outlines that start within one band width of the right edge (a strip's
    # bands are as wide as the lane pitch).
    margin_fill = max(fill, 1.0) if strip else fill
    right_min = 1.35 * margin_fill / (n_lanes + 1.35 * margin_fill)
    right = u(rng, (right_min + 0.01, right_min + 0.12)) * w
    pitch = (w - left - right) / n_lanes
    bw_base = fill * pitch
    centres = [left + (i + 0.5) * pitch + rng.normal(0, 0.03 * pitch) for i in range(n_lanes)]

    bh_base = max(3.0, bw_base * u(rng, var.band_aspect))
    bh_base = min(bh_base, 0.12 * h)
    if var.min_band_net_px > 0:
        net_scale = min(1024.0 / w, 1024.0 / h)
        bh_base = max(bh_base, var.min_band_net_px / net_scale)
    n_rows = int(rng.integers(var.rows[0], var.rows[1] + 1))
    top, bottom = var.rows_top * h + bh_base, 0.94 * h - bh_base
    spacing = 2.6 * bh_base
    n_rows = max(1, min(n_rows, int((bottom - top) / spacing) + 1))
    rows_y = np.sort(rng.uniform(top, bottom, n_rows)) if n_rows > 1 else np.array([u(rng, (top, bottom))])
    for i in range(1, len(rows_y)):  # keep rows apart
        rows_y[i] = max(rows_y[i], rows_y[i - 1] + spacing)
    rows_y = rows_y[rows_y < 0.97 * h - bh_base]

    smile = rng.normal(0, 0.8 * var.smile) * bh_base
    tilt = rng.normal(0, 0.8 * var.tilt) * bh_base
    lane_gain = [u(rng, var.lane_gain) for _ in range(n_lanes)]
    contrast = u(rng, (0.5, 1.0))
    saturating = rng.random() < var.saturating_share

    # faint lane smears: the whole lane slightly raised
    if rng.random() < 0.4:
        lane_amp = u(rng, (0.01, 0.08))
        for cx in centres:
            x0, x1 = int(max(0, cx - bw_base / 2)), int(min(w, cx + bw_base / 2))
            sig[:, x0:x1] += lane_amp * u(rng, (0.3, 1.0))

    # Rows of every lane first, then the ladder's own bands; each row draws
    # its amplitude and band height as it comes.
    rows = [(r, y_row, None, 1.0) for r, y_row in enumerate(rows_y)]
    strip_row = int(rng.integers(len(rows_y))) if strip and len(rows_y) else None
    strip_bh = bh_base * u(rng, (1.0, 1.4)) if strip_row is not None else 0.0
    if strip_row is not None and rng.random() < var.companion_share:
        # a fainter row of bands a little above or below the strip
        faint_bh = bh_base * u(rng, (0.6, 1.0))
        d = max(u(rng, (1.3, 2.6)) * strip_bh, 0.5 * (strip_bh + faint_bh) + 4.0)
        y = rows_y[strip_row] + (d if rng.random() < 0.5 else -d)
        others = [t for i, t in enumerate(rows_y) if i != strip_row]
        if top - bh_base < y < bottom + bh_base and all(abs(y - t) > 2.0 * bh_base for t in others):
            rows.append((len(rows_y), y, None, u(rng, (0.1, 0.45))))
    if ladder is not None:
        lane_l, factor, extra = ladder
        taken = [y for _, y, _, _ in rows]
        base = len(rows)
        for k in range(extra):  # ladder-only bands, away from every row
            y = u(rng, (top, bottom))
            if all(abs(y - t) > 1.6 * bh_base for t in taken):
                taken.append(y)
                rows.append((base + k, y, lane_l, 1.0))

    all_rows = np.sort(np.array([y for _, y, _, _ in rows]))
    bands = []
    strips = []
    peak = 0.0
    for r, y_row, only_lane, row_factor in rows:
        row_amp = u(rng, var.row_amp) * row_factor
        row_bh = bh_base * u(rng, (0.7, 1.3))
        if r == strip_row:
            amp = u(rng, var.amplitude) * row_amp * contrast
            amp = max(amp, var.amplitude[0] * contrast)
            if saturating:
                amp *= u(rng, (1.5, 4.0))
            st = draw_strip(rng, sig, r, centres, y_row, strip_bh, smile, tilt, amp)
            strips.append(st)
            peak = max(peak, amp)
            continue
        for lane, cx in enumerate(centres):
            if only_lane is not None and lane != only_lane:
                continue
            if rng.random() < var.missing_band_share:
                continue
            rel = (cx - w / 2) / (w / 2)
            cy = y_row + smile * rel * rel + tilt * rel + rng.normal(0, 0.05 * row_bh)
            bw = bw_base * u(rng, (0.92, 1.05))
            bh = row_bh * u(rng, (0.85, 1.15))
            if ladder is not None and lane == ladder[0]:
                bh = max(4.0 / max(1e-6, min(1024.0 / w, 1024.0 / h)), bh * ladder[1])
            amp = u(rng, var.amplitude) * row_amp * lane_gain[lane] * contrast
            amp = max(amp, var.amplitude[0] * contrast)
            if saturating and rng.random() < 0.5:
                amp *= u(rng, (1.5, 4.0))
            draw = band_profile(rng, bw, bh)
            x0, x1 = int(max(0, cx - bw)), int(min(w, cx + bw + 1))
            y0, y1 = int(max(0, cy - 2.5 * bh)), int(min(h, cy + 2.5 * bh + 1))
            yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float32)
            value, inside = draw(xx - cx, yy - cy)
            if not inside.any():
                continue
            sig[y0:y1, x0:x1] += amp * value
            mask[y0:y1, x0:x1] |= inside
            peak = max(peak, amp)
            ys, xs = np.nonzero(inside)
            bands.append(Band(r, lane, (x0 + int(xs.min()), y0 + int(ys.min()),
                                        x0 + int(xs.max()), y0 + int(ys.max()))))
            if rng.random() < 0.2:  # smear below (or above) the band
                length = u(rng, (1.0, 6.0)) * bh
                sy0 = int(min(h, cy + bh / 2))
                sy1 = int(min(h, cy + bh / 2 + 3 * length))
                if sy1 > sy0:
                    sx0, sx1 = int(max(0, cx - bw / 2)), int(min(w, cx + bw / 2))
                    yy2, xx2 = np.mgrid[sy0:sy1, sx0:sx1].astype(np.float32)
                    fx = np.exp(-np.abs((xx2 - cx) / (bw / 2)) ** 4)
                    sig[sy0:sy1, sx0:sx1] += amp * u(rng, (0.08, 0.3)) * fx * np.exp(-(yy2 - sy0) / length)
    return bands, Layout(centres, bw_base, bh_base, rows_y, all_rows, peak, saturating, strips)


@dataclass
class Strip:
    """A loading-control row drawn as one strip across the lanes, before it
    is cut into one band per lane (finish_strips)."""
    row: int
    x0: int             # the strip's window in the image
    y0: int
    mask: np.ndarray    # bool, where the strip reaches half of its lane's level
    profile: np.ndarray  # its level along x through the row (relative, before the amplitude)
    amp: float          # the amplitude in signal units
    centres: list       # lane centres
    dips: list          # per pair of neighbouring lanes: x of the dip's bottom


def draw_strip(rng, sig, r, centres, y_row, bh, smile, tilt, amp):
    """A row whose neighbouring bands touch or merge into one strip: each
    lane has a level of its own (its plateau), and between two lanes the
    strip dips by 0..30 % of the band's height (not at all on some pairs),
    where it also gets a little thinner. Adds the signal into `sig`; the
    mask is cut into lanes later, once the saturation is known."""
    h, w = sig.shape
    n = len(centres)
    pitch = (centres[-1] - centres[0]) / max(1, n - 1) if n > 1 else 0.1 * w
    level = [u(rng, (0.7, 1.0)) for _ in range(n)]
    heights = [bh * u(rng, (0.9, 1.1)) for _ in range(n)]
    jitter = [rng.normal(0, 0.04 * bh) for _ in range(n)]
    ends = (u(rng, (0.4, 0.5)) * pitch, u(rng, (0.4, 0.5)) * pitch, u(rng, (3.0, 8.0)))
    q = u(rng, (2.0, 5.0))
    x0, x1 = int(max(0, centres[0] - pitch)), int(min(w, centres[-1] + pitch + 1))
    xs = np.arange(x0, x1, dtype=np.float32)
    plateau = np.full(xs.shape, level[0], np.float32)
    dip = np.zeros(xs.shape, np.float32)
    pinch = np.zeros(xs.shape, np.float32)
    dips = []
    for k in range(n - 1):
        b = 0.5 * (centres[k] + centres[k + 1]) + rng.normal(0, 0.03 * pitch)
        tw = u(rng, (0.05, 0.2)) * pitch
        step = np.clip((xs - (b - tw)) / (2 * tw), 0, 1)
        step = step * step * (3 - 2 * step)
        plateau += (level[k + 1] - level[k]) * step
        depth = 0.0 if rng.random() < 0.25 else u(rng, (0.03, 0.3))
        bump = np.exp(-((xs - b) / (u(rng, (0.03, 0.12)) * pitch)) ** 2)
        dip += depth * min(level[k], level[k + 1]) * bump
        pinch += min(0.45, depth * u(rng, (0.0, 1.5))) * bump
        dips.append(b)
    ends_fall = np.ones(xs.shape, np.float32)
    left, right = xs < centres[0], xs > centres[-1]
    ends_fall[left] = np.exp(-np.log(2) * ((centres[0] - xs[left]) / ends[0]) ** ends[2])
    ends_fall[right] = np.exp(-np.log(2) * ((xs[right] - centres[-1]) / ends[1]) ** ends[2])
    profile = (plateau - dip) * ends_fall
    # vertical centre and height along x, between the lanes' own
    rel = (xs - w / 2) / (w / 2)
    cy = y_row + smile * rel * rel + tilt * rel + np.interp(xs, centres, jitter)
    half = 0.5 * np.interp(xs, centres, heights) * (1.0 - pinch)
    y0, y1 = int(max(0, y_row - 2.5 * bh - abs(smile) - abs(tilt))), int(min(h, y_row + 2.5 * bh + abs(smile) + abs(tilt) + 1))
    yy = np.arange(y0, y1, dtype=np.float32)[:, None]
    v = np.abs(yy - cy[None, :]) / half[None, :]
    fy = np.exp(-np.log(2) * v ** q)
    sig[y0:y1, x0:x1] += amp * profile[None, :] * fy
    lane_of = np.searchsorted(np.array(dips, np.float32), xs) if dips else np.zeros(xs.shape, int)
    own = np.array(level, np.float32)[lane_of]
    inside = (v <= 1.0) & (profile[None, :] >= 0.5 * own[None, :])
    return Strip(r, x0, y0, inside, profile, amp, list(centres), dips)


def finish_strips(lay, mask, bands, clip, net_scale, rng, cut=(1.5, 2.5)):
    """Cuts every strip into one band per lane and adds them to `mask` and
    `bands`. `clip` is the top of the range in signal units (saturation
    flattens the strip and can fill its dips). The cut is a background gap of
    `cut` pixels at the network's scale (1.5 .. 2.5 in the test sets): at the bottom of the dip
    between two lanes where the strip visibly dips (by 5 % or more), else on
    the lane pitch of the rest of the row, as the picture shows it: a line
    through the visible dips, or, with fewer than two, the strip's width
    between its half-level ends split evenly (through the one dip, if any)."""
    for st in lay.strips:
        seen = np.minimum(st.profile * st.amp, clip)
        xs = np.arange(st.x0, st.x0 + len(st.profile), dtype=np.float32)
        cw = max(1.0, u(rng, cut) / net_scale)
        n = len(st.centres)
        dips = {}
        for k in range(n - 1):
            a, b = st.centres[k], st.centres[k + 1]
            i = np.flatnonzero((xs > a + 0.2 * (b - a)) & (xs < b - 0.2 * (b - a)))
            if len(i):
                lo = i[np.argmin(seen[i])]
                shoulder = min(seen[np.argmin(np.abs(xs - a))], seen[np.argmin(np.abs(xs - b))])
                if shoulder > 0 and shoulder - seen[lo] >= 0.05 * shoulder:
                    dips[k] = float(xs[lo])
        if len(dips) >= 2:
            slope, offset = np.polyfit(np.array(list(dips), np.float64), np.array(list(dips.values())), 1)
        else:
            half = xs[seen >= 0.5 * seen.max()]
            slope = (float(half[-1]) + 1.0 - float(half[0])) / n
            offset = float(half[0]) + slope
            for k, x in dips.items():
                offset = x - slope * k
        cuts = [dips.get(k, offset + slope * k) for k in range(n - 1)]
        m = st.mask.copy()
        for c in cuts:
            m[:, np.abs(xs + 0.5 - c) < 0.5 * cw] = False
        edges = [-np.inf] + cuts + [np.inf]
        for lane in range(len(st.centres)):
            cols = (xs >= edges[lane]) & (xs < edges[lane + 1])
            part = m & cols[None, :]
            if not part.any():
                continue
            ys, xx = np.nonzero(part)
            bands.append(Band(st.row, lane, (st.x0 + int(xx.min()), st.y0 + int(ys.min()),
                                             st.x0 + int(xx.max()), st.y0 + int(ys.max()))))
        mask[st.y0:st.y0 + m.shape[0], st.x0:st.x0 + m.shape[1]] |= m


def generate(rng, var=None):
    var = var or Variation()
    if var.kind != "gel":
        return generate_imager(rng, var)
    w = int(rng.integers(var.width[0], var.width[1] + 1))
    h = max(64, int(w * u(rng, var.aspect)))
    sig = background(rng, h, w).astype(np.float32)
    mask = np.zeros((h, w), dtype=bool)
    bands, lay = draw_bands(rng, var, sig, mask)
    marks = []
    if lay.strips:
        finish_strips(lay, mask, bands, 1.0 if lay.saturating else np.inf, min(1024.0 / w, 1024.0 / h), rng,
                      var.strip_cut)

    scale = max(w, h) / 1024.0
    if rng.random() < 0.5:
        add_lines(rng, sig, int(rng.integers(1, 5)), (0.03, 0.3), (0.8 * scale, 3.0 * scale))
    if rng.random() < 0.6:
        add_dust(rng, sig, int(rng.integers(3, 40)), scale, marks)
    if lay.saturating:
        np.minimum(sig, 1.0, out=sig)
    noise = u(rng, var.noise)
    sig += rng.normal(0, noise, sig.shape).astype(np.float32)
    sig = np.clip(sig, 0.0, 1.0)

    dark_bands = rng.random() >= var.dark_band_share
    # dark_bands True means the stored image has dark bands on a light ground;
    # the grey copy (inverted) then shows them bright.
    stored = 1.0 - sig if dark_bands else sig
    if rng.random() < var.sixteen_bit_share:
        top_value = 65535 if rng.random() < 0.6 else int(rng.integers(16383, 65535))
        raw = np.round(stored * top_value).astype(np.uint16)
    else:
        raw = np.round(stored * 255).astype(np.uint8)
    return Gel(raw=raw, dark_bands=dark_bands, mask=mask, bands=bands, n_lanes=len(lay.centres), n_rows=len(lay.rows_y),
               marks=marks)


def rect_field(h, w, x0, y0, x1, y1, soft):
    """1 inside the rectangle [x0, x1) x [y0, y1), 0 outside, with edges
    `soft` pixels wide (at least a half pixel, so edges are anti-aliased)."""
    soft = max(0.5, soft)
    xx = np.arange(w, dtype=np.float32) + 0.5
    yy = np.arange(h, dtype=np.float32) + 0.5
    fx = np.clip(np.minimum(xx - x0, x1 - xx) / soft + 0.5, 0, 1)
    fy = np.clip(np.minimum(yy - y0, y1 - yy) / soft + 0.5, 0, 1)
    return fy[:, None] * fx[None, :]


def add_slab(rng, levels, peak, lay):
    """The gel slab (or membrane) on a darker or lighter surround: everything
    outside a rectangle around the lanes moves by an offset, with a soft or
    sharp edge and sometimes a bright rim."""
    h, w = levels.shape
    lo_x = max(0.0, min(lay.centres) - lay.bw)
    hi_x = min(float(w), max(lay.centres) + lay.bw)
    x0 = u(rng, (0.0, 0.8)) * lo_x
    x1 = w - u(rng, (0.0, 0.8)) * (w - hi_x)
    y0 = u(rng, (0.0, 0.6)) * max(0.0, lay.rows_y[0] - 3 * lay.bh)
    y1 = h - u(rng, (0.0, 0.08)) * h
    inside = rect_field(h, w, x0, y0, x1, y1, u(rng, (0.5, 4.0)))
    offset = u(rng, (0.15, 0.8)) * peak * (1 if rng.random() < 0.5 else -1)
    levels += (1.0 - inside) * offset
    if rng.random() < 0.4:
        rim = 1.0 - np.abs(2.0 * inside - 1.0)  # peaks on the edge
        levels += rim * u(rng, (0.1, 0.6)) * peak
    return (x0, y0, x1, y1)


def draw_wells(rng, levels, lay, y_top, height, peak):
    """A comb row: one sharp-edged rectangular slot over every lane. The slot
    holds less stain than the gel (or about as much); its rims, and most of
    all its bottom edge, are brighter than the gel, in stained gels often as
    bright as the bands; some wells hold a faint smear of DNA that rises
    towards their bottom and trails a little way into the lane."""
    h, w = levels.shape
    px = max(1.0, max(h, w) / 1024.0)  # one pixel at the network's scale
    fill = u(rng, (-0.3, 0.15)) * peak
    rim = u(rng, (0.15, 1.2)) * peak
    bottom = rim * u(rng, (1.0, 2.0))
    rim_px = u(rng, (0.8, 2.5)) * px
    bottom_px = rim_px * u(rng, (1.0, 2.0))
    dna = rng.random() < 0.4
    width = lay.bw * u(rng, (0.85, 1.1))
    for cx in lay.centres:
        x0, x1 = cx - width / 2, cx + width / 2
        y1 = y_top + height
        gx0, gx1 = int(max(0, x0 - 3)), int(min(w, x1 + 4))
        gy0 = int(max(0, y_top - 3))
        gy1 = int(min(h, y1 + 4 + (3.0 * height if dna else 0.0)))
        if gx1 <= gx0 or gy1 <= gy0:
            continue
        gh, gw = gy1 - gy0, gx1 - gx0
        outer = rect_field(gh, gw, x0 - gx0, y_top - gy0, x1 - gx0, y1 - gy0, 0.5)
        inner = rect_field(gh, gw, x0 - gx0 + rim_px, y_top - gy0 + rim_px, x1 - gx0 - rim_px, y1 - gy0 - bottom_px, 0.5)
        base = rect_field(gh, gw, x0 - gx0 + rim_px, y1 - gy0 - bottom_px, x1 - gx0 - rim_px, y1 - gy0, 0.5)
        k = u(rng, (0.7, 1.0))
        add = fill * inner + k * rim * (outer - inner - base) + k * bottom * base
        if dna:
            yy = np.arange(gy0, gy1, dtype=np.float32)[:, None] + 0.5
            rise = np.clip((yy - y_top) / max(1.0, height), 0, 1) ** 2
            trail = np.where(yy > y1, np.exp(-(yy - y1) / max(1.0, height)), 0.0)
            lane = rect_field(gh, gw, x0 - gx0 + rim_px, 0, x1 - gx0 - rim_px, gh, 0.5)
            add += u(rng, (0.1, 0.5)) * peak * lane * (inner * rise + trail)
        levels[gy0:gy1, gx0:gx1] += add


def place_combs(rng, var, levels, lay, peak):
    """Wells over the lanes above the first row, and sometimes a second comb
    row in a gap between rows (or below the last one), with no band in it."""
    h, _ = levels.shape
    if not len(lay.rows_y) or rng.random() >= var.wells_share:
        return
    height = max(2.0, lay.bh * u(rng, (0.3, 0.9)))
    gap = lay.bh * u(rng, (0.8, 3.0))
    top = lay.rows_y[0] - 0.75 * lay.bh - gap - height
    if top > 1:
        draw_wells(rng, levels, lay, top, height, peak)
    if rng.random() >= var.second_comb_share:
        return
    # free spans between band rows (with smile and tilt, rows are not flat:
    # keep a margin of a band height on both sides)
    edges = list(lay.all_rows) + [h - lay.bh]
    spans = [(edges[i] + 1.2 * lay.bh, edges[i + 1] - 1.2 * lay.bh) for i in range(len(edges) - 1)]
    spans = [(a, b) for a, b in spans if b - a > height + 2]
    if spans:
        a, b = spans[int(rng.integers(len(spans)))]
        draw_wells(rng, levels, lay, u(rng, (a, b - height)), height, peak)


def clear_of(mask, x0, y0, x1, y1):
    """True when no band pixel lies in the window (clipped to the image)."""
    h, w = mask.shape
    x0, y0, x1, y1 = max(0, int(x0)), max(0, int(y0)), min(w, int(x1) + 1), min(h, int(y1) + 1)
    return x1 <= x0 or y1 <= y0 or not mask[y0:y1, x0:x1].any()


def add_blobs(rng, levels, mask, count, peak, lay, net_scale):
    """Faint blobs off the bands: small spots of one to five pixels at the
    network's scale and wider, fainter patches, round or taller than wide
    (never flat like a band), a band height or more away from every band."""
    h, w = levels.shape
    for _ in range(count):
        if rng.random() < 0.6:
            r = u(rng, (1.0, 5.0)) / net_scale
            amp = u(rng, (0.08, 0.7)) * peak
        else:
            r = u(rng, (0.3, 1.2)) * lay.bh
            amp = u(rng, (0.04, 0.3)) * peak
        ry = r * u(rng, (0.8, 2.0))
        cx, cy = rng.uniform(0, w), rng.uniform(0, h)
        if rng.random() < 0.15:
            amp = -0.5 * amp
        gap = lay.bh
        if not clear_of(mask, cx - 2.5 * r - gap, cy - 2.5 * ry - gap, cx + 2.5 * r + gap, cy + 2.5 * ry + gap):
            continue
        spot = spot_window(levels.shape, cx, cy, r, ry)
        if spot is None:
            continue
        window, dx, dy = spot
        levels[window] += amp * np.exp(-((dx / r) ** 2 + (dy / ry) ** 2))


def add_lane_smears(rng, levels, mask, count, peak, lay):
    """Faint smears down a lane between the rows of bands (protein that ran
    through the lane), a band height or more away from every band."""
    h, w = levels.shape
    for _ in range(count):
        cx = lay.centres[int(rng.integers(len(lay.centres)))]
        half = 0.5 * lay.bw * u(rng, (0.4, 0.8))
        length = u(rng, (2.0, 6.0)) * lay.bh
        y0 = rng.uniform(0, h)
        y1 = min(float(h), y0 + length)
        if not clear_of(mask, cx - half, y0 - lay.bh, cx + half, y1 + lay.bh):
            continue
        xa, xb, ya, yb = int(max(0, cx - half)), int(min(w, cx + half + 1)), int(y0), int(y1)
        if xb <= xa or yb <= ya:
            continue
        yy, xx = np.mgrid[ya:yb, xa:xb].astype(np.float32)
        fx = np.exp(-np.abs((xx - cx) / half) ** 4)
        t = (yy - y0) / max(1.0, length)
        fy = np.sin(np.pi * np.clip(t, 0, 1)) ** u(rng, (0.5, 2.0))
        levels[ya:yb, xa:xb] += u(rng, (0.04, 0.3)) * peak * fx * fy


def add_lettering(rng, levels, peak, lay):
    """Lane numbers above the lanes and sizes or a title at the left edge,
    drawn as the imager's software burns them into the picture."""
    from PIL import ImageDraw, ImageFont
    h, w = levels.shape
    scale = max(1, int(round(max(w, h) / u(rng, (350.0, 700.0)))))
    font = ImageFont.load_default()
    canvas = Image.new("L", (max(1, w // scale), max(1, h // scale)), 0)
    draw = ImageDraw.Draw(canvas)
    y_text = max(0.0, lay.rows_y[0] - 3.5 * lay.bh) / scale - 12
    if y_text > 0 and rng.random() < 0.8:
        for i, cx in enumerate(lay.centres):
            draw.text((cx / scale - 3, y_text), str(i + 1), fill=255, font=font)
    if rng.random() < 0.7:
        for k in range(int(rng.integers(1, 6))):
            label = rng.choice(["250", "150", "100", "75", "50", "37", "25", "kDa", "bp", "1kb", "M", "GAPDH", "actin"])
            draw.text((2, rng.uniform(0, canvas.size[1] - 12)), str(label), fill=255, font=font)
    if rng.random() < 0.4:
        draw.text((rng.uniform(0, canvas.size[0] / 2), canvas.size[1] - 13), "exp %ds" % rng.integers(1, 300), fill=255, font=font)
    text = np.asarray(canvas.resize((w, h), Image.NEAREST), dtype=np.float32) / 255.0
    levels += text * u(rng, (0.6, 2.0)) * peak


def add_hot_pixels(rng, levels, per_million, top, marks):
    """Single hot pixels and a few pairs, up to the top of the range."""
    h, w = levels.shape
    n = int(per_million * h * w / 1e6)
    if n <= 0:
        return
    ys, xs = rng.integers(0, h, n), rng.integers(0, w, n)
    marks.extend((x + 1.0, y + 0.5, 1.0) for x, y in zip(xs.tolist(), ys.tolist()))
    levels[ys, xs] += rng.uniform(0.3, 1.0, n).astype(np.float32) * top
    pairs = rng.random(n) < 0.2
    levels[ys[pairs], np.minimum(w - 1, xs[pairs] + 1)] += rng.uniform(0.3, 1.0, int(pairs.sum())).astype(np.float32) * top


def add_specks(rng, levels, count, peak, marks):
    """Dust specks of a few pixels, brighter or darker than the ground."""
    h, w = levels.shape
    for _ in range(count):
        r = u(rng, (0.5, 2.2))
        cx, cy = rng.uniform(0, w), rng.uniform(0, h)
        marks.append((cx, cy, r))
        amp = u(rng, (0.6, 4.0)) * peak * (1 if rng.random() < 0.7 else -0.5)
        spot = spot_window(levels.shape, cx, cy, r, r)
        if spot is None:
            continue
        window, dx, dy = spot
        levels[window] += amp * np.exp(-(dx ** 2 + dy ** 2) / (r * r))


def band_pixels(rng, mask, count):
    """`count` band pixels drawn at random, (x, y) arrays."""
    ys, xs = np.nonzero(mask)
    if not len(xs) or count <= 0:
        return np.zeros(0, int), np.zeros(0, int)
    pick = rng.integers(0, len(xs), count)
    return xs[pick], ys[pick]


def add_band_specks(rng, levels, mask, count, peak, net_scale, marks):
    """Specks and dark dust lying on bands: bright specks of a few pixels,
    or dark ones, often taller than wide, that take a band down towards the
    ground as a lane's edge would. Half are sized in the image's pixels, half
    at the network's scale (where they are as wide as a strip's cut)."""
    xs, ys = band_pixels(rng, mask, count)
    for x, y in zip(xs.tolist(), ys.tolist()):
        r = u(rng, (0.5, 2.2)) if rng.random() < 0.5 else u(rng, (0.6, 2.5)) / net_scale
        dark = rng.random() < 0.5
        ry = r * (u(rng, (1.0, 3.0)) if dark else u(rng, (0.8, 1.3)))
        cx, cy = x + rng.uniform(0, 1), y + rng.uniform(0, 1)
        spot = spot_window(levels.shape, cx, cy, r, ry)
        if spot is None:
            continue
        window, dx, dy = spot
        f = np.exp(-((dx / r) ** 2 + (dy / ry) ** 2))
        if dark:
            levels[window] -= u(rng, (0.4, 1.0)) * f * np.maximum(levels[window], 0.0)
        else:
            levels[window] += u(rng, (0.6, 4.0)) * peak * f
        marks.append((cx, cy, max(r, ry)))


def add_band_hot_pixels(rng, levels, mask, count, top, marks):
    """Hot pixels and pairs lying on bands."""
    xs, ys = band_pixels(rng, mask, count)
    w = levels.shape[1]
    for x, y in zip(xs.tolist(), ys.tolist()):
        levels[y, x] += u(rng, (0.3, 1.0)) * top
        if rng.random() < 0.3:
            levels[y, min(w - 1, x + 1)] += u(rng, (0.3, 1.0)) * top
        marks.append((x + 1.0, y + 0.5, 1.0))


def jpeg_roundtrip(raw8, quality):
    import io
    buf = io.BytesIO()
    Image.fromarray(raw8).save(buf, format="JPEG", quality=int(quality))
    return np.asarray(Image.open(io.BytesIO(buf.getvalue())).convert("L"))


def generate_imager(rng, var):
    """A camera image of a blot (chemiluminescence) or an agarose gel
    (fluorescent stain): bright bands on a dark ground in grey levels of the
    8-bit copy, `var.peak_levels` for the strongest band over a background
    of `var.background_levels`, with the camera's shot and read noise, stored
    in 16 bits (only part of the range) or 8 bits (sometimes as JPEG)."""
    w = int(rng.integers(var.width[0], var.width[1] + 1))
    h = max(64, int(w * u(rng, var.aspect)))
    sig = np.zeros((h, w), np.float32)
    mask = np.zeros((h, w), dtype=bool)
    ladder = None
    if rng.random() < var.ladder_share:
        ladder = (0, u(rng, (0.5, 0.8)), int(rng.integers(2, 9)))
    bands, lay = draw_bands(rng, var, sig, mask, ladder)
    peak = u(rng, var.peak_levels)
    # the strongest band reaches `peak`; saturated bands are clipped later
    gain = peak / max(1e-6, min(lay.peak_amp, var.amplitude[1] * 1.0))
    levels = sig * np.float32(gain)
    bg = u(rng, var.background_levels)
    levels += bg + smooth_field(rng, h, w, int(rng.integers(3, 9)), u(rng, (0.0, 0.5)) * max(1.0, bg))
    top = var.max_levels
    clip = u(rng, (0.6, 1.0)) * top if lay.saturating else top
    net_scale = min(1024.0 / w, 1024.0 / h)
    if lay.strips:
        finish_strips(lay, mask, bands, max(1e-6, clip - bg) / gain, net_scale, rng, var.strip_cut)
    if rng.random() < var.slab_share:
        add_slab(rng, levels, peak, lay)
    if var.wells_share > 0:
        place_combs(rng, var, levels, lay, peak)
    add_blobs(rng, levels, mask, int(rng.integers(var.blobs[0], var.blobs[1] + 1)), peak, lay, net_scale)
    add_lane_smears(rng, levels, mask, int(rng.integers(var.lane_smears[0], var.lane_smears[1] + 1)), peak, lay)
    if rng.random() < var.lettering_share:
        add_lettering(rng, levels, peak, lay)
    scale = max(w, h) / 1024.0
    if rng.random() < 0.3:
        add_lines(rng, levels, int(rng.integers(1, 4)), (0.03 * peak, 0.2 * peak), (0.8 * scale, 2.5 * scale))
    marks = []
    add_specks(rng, levels, int(rng.integers(var.specks[0], var.specks[1] + 1)), peak, marks)
    if var.band_specks[1] > 0:
        add_band_specks(rng, levels, mask, int(rng.integers(var.band_specks[0], var.band_specks[1] + 1)),
                        peak, net_scale, marks)
    shot = u(rng, var.shot_noise)
    read = u(rng, var.read_noise)
    sd = np.sqrt(read * read + shot * np.maximum(levels, 0.0))
    levels += rng.normal(0, 1, levels.shape).astype(np.float32) * sd
    sixteen = rng.random() < var.sixteen_bit_share
    add_hot_pixels(rng, levels, u(rng, var.hot_pixels), top, marks)
    if var.band_hot_pixels[1] > 0:
        add_band_hot_pixels(rng, levels, mask, int(rng.integers(var.band_hot_pixels[0], var.band_hot_pixels[1] + 1)),
                            top, marks)
    if lay.saturating:
        np.minimum(levels, clip, out=levels)
    levels = np.clip(levels, 0.0, top)
    dark_stored = rng.random() < var.stored_dark_share
    if sixteen:
        raw = np.round(np.clip(levels * 257.0 + rng.uniform(-128, 128), 0, 65535)).astype(np.uint16)
        if dark_stored:
            raw = (65535 - raw).astype(np.uint16)
    else:
        raw = np.round(levels).astype(np.uint8)
        if dark_stored:
            raw = (255 - raw).astype(np.uint8)
        if rng.random() < var.jpeg_share:
            raw = jpeg_roundtrip(raw, rng.integers(35, 93))
    invert = bool(rng.random() < 0.5)
    return Gel(raw=raw, dark_bands=dark_stored, mask=mask, bands=bands, n_lanes=len(lay.centres), marks=marks,
               n_rows=len(lay.rows_y), invert=invert)


# The kinds of image the model is trained and evaluated on. Every one but
# "wide" (today's test set) is drawn by generate_imager.
def blot(**changes):
    base = dict(kind="blot", width=(500, 4000), aspect=(0.35, 1.1), lanes=(3, 20), rows=(1, 5),
                band_fill=(0.55, 0.88), band_aspect=(0.1, 0.45), amplitude=(0.35, 1.0), lane_gain=(0.6, 1.0),
                row_amp=(0.7, 1.0), smile=0.4, tilt=0.4, missing_band_share=0.0, min_band_net_px=5.0,
                saturating_share=0.1, sixteen_bit_share=0.8, peak_levels=(40.0, 150.0), stored_dark_share=0.3,
                slab_share=0.3, ladder_share=0.25, lettering_share=0.3, hot_pixels=(0.0, 30.0), specks=(0, 10),
                jpeg_share=0.3, blobs=(0, 30), lane_smears=(0, 6))
    base.update(changes)
    return Variation(**base)


def agarose(**changes):
    base = dict(kind="agarose", width=(500, 3000), aspect=(0.5, 1.3), lanes=(4, 20), rows=(1, 6),
                band_fill=(0.6, 0.88), band_aspect=(0.1, 0.35), amplitude=(0.35, 1.0), lane_gain=(0.6, 1.0),
                row_amp=(0.7, 1.0), smile=0.4, tilt=0.4, missing_band_share=0.0, min_band_net_px=5.0,
                saturating_share=0.15, sixteen_bit_share=0.3, peak_levels=(30.0, 200.0),
                background_levels=(2.0, 40.0), wells_share=1.0, second_comb_share=0.6, slab_share=0.8,
                ladder_share=0.6, lettering_share=0.5, rows_top=0.15, hot_pixels=(0.0, 20.0), specks=(0, 15),
                jpeg_share=0.4, blobs=(0, 30), lane_smears=(0, 6))
    base.update(changes)
    return Variation(**base)


# 16-bit blots whose grey copy stays at 25 or less
DIM = dict(peak_levels=(10.0, 16.0), background_levels=(0.0, 5.0), read_noise=(0.2, 1.0), shot_noise=(0.0, 0.3),
           sixteen_bit_share=1.0, stored_dark_share=0.0, hot_pixels=(0.0, 0.0), specks=(0, 0), lettering_share=0.0,
           saturating_share=0.0, max_levels=25.0)
# one row of every image is a loading-control strip, often with a fainter row near it
STRIP = dict(strip_share=1.0, companion_share=0.7, lanes=(5, 16), rows=(1, 3), band_aspect=(0.15, 0.45),
             ladder_share=0.0, saturating_share=0.4)


def condition(name, rng):
    """The variation of one named condition; "specks" picks a blot or an
    agarose gel with `rng`."""
    if name == "dim_blot":
        return blot(**DIM)
    if name == "strip":
        # loading-control blots, a third of them dim
        return blot(**{**STRIP, **(DIM if rng.random() < 0.35 else {})})
    if name == "blot":
        return blot()
    if name == "agarose":
        return agarose(second_comb_share=1.0)
    if name == "specks":
        kind = blot if rng.random() < 0.5 else agarose
        return kind(hot_pixels=(50.0, 400.0), specks=(40, 250))
    if name == "band_specks":
        # training only: specks, dark dust and hot pixels on the bands of
        # blots, agarose gels and loading-control strips
        extra = dict(hot_pixels=(20.0, 300.0), specks=(20, 200), band_specks=(5, 40), band_hot_pixels=(0, 30))
        pick = rng.random()
        if pick < 0.4:
            return blot(**{**STRIP, **(DIM if rng.random() < 0.35 else {}), **extra})
        return (blot if pick < 0.7 else agarose)(**extra)
    if name == "wide":
        return Variation.wide()
    if name == "train":
        return Variation()
    raise ValueError("unknown condition " + name)


CONDITIONS = ("dim_blot", "blot", "agarose", "specks", "strip", "wide")


def gray8(raw, invert=True):
    """The program's 8-bit grey copy of a single-channel image."""
    if raw.dtype == np.uint16:
        g = ((raw.astype(np.uint32) + 128) // 257).astype(np.uint8)
    else:
        g = raw.astype(np.uint8)
    return (255 - g) if invert else g


def fit_size(w, h, side=1024):
    """The scaled size the network input uses: scale to fit, rounded half away from zero."""
    s = min(np.float32(side) / np.float32(w), np.float32(side) / np.float32(h))
    ww = int(np.floor(np.float32(w) * s + np.float32(0.5)))
    hh = int(np.floor(s * np.float32(h) + np.float32(0.5)))
    return min(ww, side), min(hh, side)


def network_input(gray, side=1024):
    """The grey copy scaled to fit `side` with Lanczos-3, top-left, as uint8 (w', h')."""
    h, w = gray.shape
    ww, hh = fit_size(w, h, side)
    return np.asarray(Image.fromarray(gray).resize((ww, hh), Image.LANCZOS))


def network_mask(mask, size):
    """The band mask at the network's scale: area-weighted, then half."""
    img = Image.fromarray(mask.astype(np.uint8) * 255).resize(size, Image.BOX if size[0] < mask.shape[1] else Image.BILINEAR)
    return np.asarray(img) >= 128
