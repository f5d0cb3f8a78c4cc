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


def add_dust(rng, sig, count, scale):
    h, w = sig.shape
    for _ in range(count):
        r = u(rng, (0.7, 4.0)) * scale
        cx, cy = rng.uniform(0, w), rng.uniform(0, h)
        amp = u(rng, (0.1, 0.8)) * (1 if rng.random() < 0.6 else -1)
        x0, x1 = int(max(0, cx - 3 * r)), int(min(w, cx + 3 * r + 1))
        y0, y1 = int(max(0, cy - 3 * r)), int(min(h, cy + 3 * r + 1))
        if x1 <= x0 or y1 <= y0:
            continue
        yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float32)
        sig[y0:y1, x0:x1] += amp * np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (r * r))


def generate(rng, var=None):
    var = var or Variation()
    w = int(rng.integers(var.width[0], var.width[1] + 1))
    h = max(64, int(w * u(rng, var.aspect)))
    sig = background(rng, h, w).astype(np.float32)
    mask = np.zeros((h, w), dtype=bool)

    n_lanes = int(rng.integers(var.lanes[0], var.lanes[1] + 1))
    fill = u(rng, var.band_fill)
    left = u(rng, (0.02, 0.12)) * w
    # The right margin leaves room for the detection flow, which ignores
    # outlines that start within one band width of the right edge.
    right_min = 1.35 * fill / (n_lanes + 1.35 * fill)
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
    top, bottom = 0.06 * h + bh_base, 0.94 * h - bh_base
    spacing = 2.6 * bh_base
    n_rows = max(1, min(n_rows, int((bottom - top) / spacing) + 1))
    rows_y = np.sort(rng.uniform(top, bottom, n_rows)) if n_rows > 1 else np.array([u(rng, (top, bottom))])
    for i in range(1, len(rows_y)):  # keep rows apart
        rows_y[i] = max(rows_y[i], rows_y[i - 1] + spacing)
    rows_y = rows_y[rows_y < 0.97 * h - bh_base]

    smile = rng.normal(0, 0.8 * var.smile) * bh_base
    tilt = rng.normal(0, 0.8 * var.tilt) * bh_base
    lane_gain = [u(rng, (0.35, 1.0)) for _ in range(n_lanes)]
    contrast = u(rng, (0.5, 1.0))
    saturating = rng.random() < 0.25

    # faint lane smears: the whole lane slightly raised
    if rng.random() < 0.4:
        lane_amp = u(rng, (0.01, 0.08))
        for cx in centres:
            x0, x1 = int(max(0, cx - bw_base / 2)), int(min(w, cx + bw_base / 2))
            sig[:, x0:x1] += lane_amp * u(rng, (0.3, 1.0))

    bands = []
    for r, y_row in enumerate(rows_y):
        row_amp = u(rng, (0.5, 1.0))
        row_bh = bh_base * u(rng, (0.7, 1.3))
        for lane, cx in enumerate(centres):
            if rng.random() < var.missing_band_share:
                continue
            rel = (cx - w / 2) / (w / 2)
            cy = y_row + smile * rel * rel + tilt * rel + rng.normal(0, 0.05 * row_bh)
            bw = bw_base * u(rng, (0.92, 1.05))
            bh = row_bh * u(rng, (0.85, 1.15))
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

    scale = max(w, h) / 1024.0
    if rng.random() < 0.5:
        add_lines(rng, sig, int(rng.integers(1, 5)), (0.03, 0.3), (0.8 * scale, 3.0 * scale))
    if rng.random() < 0.6:
        add_dust(rng, sig, int(rng.integers(3, 40)), scale)
    if saturating:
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
    return Gel(raw=raw, dark_bands=dark_bands, mask=mask, bands=bands, n_lanes=n_lanes, n_rows=len(rows_y))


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
