"""What the session test expects the program to have written, worked out on
its own from the image files and the rules of the measurement, and where
things are in a screenshot.

The measurement is computed here from scratch (numpy and PIL, no code of the
program): the 8-bit grey copy of each image file, inverted; each lane's
background threshold as the median of the three pixel rows above and below
its ROI; the raw and background sums of the ROI; the loading-control factors
from the control image's raw sums; the internal-control factors from the
control lanes' background-subtracted sums; the CSV tables and the audit
table with their number forms. What it takes from the experiment file is
only what the user chose: the ROIs' places, the control lanes and which
image is whose loading control.

Run with Debian's python3 (python3-numpy, python3-pil):
    session_check.py COMMAND ARGS...   (see the commands at the end)
Every check prints what differs and exits with status 1 when it fails.
"""
import json
import math
import re
import sys
from decimal import Decimal
from pathlib import Path

import numpy as np
from PIL import Image

# The median is taken over this many pixel rows above and below a ROI.
BAND_ROWS = 3


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


# ---------------------------------------------------------------- images

def gray_copy(path, invert=True):
    """The 8-bit grey working copy of a single-channel image file: 16-bit
    values divided by 257 and rounded to nearest, then inverted."""
    img = Image.open(path)
    values = np.asarray(img).astype(np.int64)
    if img.mode in ("I;16", "I;16B", "I;16L", "I"):
        gray = (values + 128) // 257
    elif img.mode == "L":
        gray = values
    else:
        fail(f"{path}: the session's gels are grey images, not {img.mode}")
    return (255 - gray) if invert else gray


def load_experiment(path):
    return json.loads(Path(path).read_text())


def images_of(experiment):
    return experiment["data"]["images"]


# ---------------------------------------------------------- measurement

def median_threshold(gray, roi):
    """Median of the rows just above and below the ROI (corners left out)."""
    h, w = gray.shape
    x, y, rw, rh = roi["x"], roi["y"], roi["width"], roi["height"]
    values = []
    if rw > 0:
        columns = [c for c in range(x, x + rw) if c < w]
        for i in range(1, BAND_ROWS + 1):
            if y >= i:
                values += [int(gray[y - i, c]) for c in columns]
            if y + rh + i - 1 < h:
                values += [int(gray[y + rh + i - 1, c]) for c in columns]
    values.sort()
    if not values:
        return 0
    k = len(values)
    return values[k // 2] if k % 2 else (values[k // 2 - 1] + values[k // 2]) // 2


def threshold_of(lane, gray):
    method = lane["settings"]["background_detection_method"]
    if method == "None":
        return 0
    if method == "MedianPixelsAroundROITopAndBottom":
        return median_threshold(gray, lane["roi"])
    # Nothing in the interface picks another method, so no lane of the
    # session has one.
    fail(f"unexpected background method {method}")


def roi_sums(gray, roi, threshold):
    h, w = gray.shape
    x, y = roi["x"], roi["y"]
    inside = gray[y:min(h, y + roi["height"]), x:min(w, x + roi["width"])]
    raw = int(inside.sum())
    background = int(np.minimum(inside, threshold).sum())
    return raw, background, roi["width"] * roi["height"]


def adjusted(raw, background):
    return max(raw - background, 0)


def measure_lanes(image, workspace):
    """Threshold and sums of every lane with a ROI, from the image file:
    a list with one entry per lane, None for a lane without a ROI."""
    gray = gray_copy(Path(workspace) / image["rel_path"], image["settings"]["invert"])
    out = []
    for lane in image["lanes"]:
        if lane["roi"] is None:
            out.append(None)
            continue
        t = threshold_of(lane, gray)
        raw, background, count = roi_sums(gray, lane["roi"], t)
        out.append({"threshold": t, "raw_summed": raw, "background": background, "pixel_count": count})
    return out


def loading_factors(values):
    present = [v for v in values if v is not None]
    m = max(present) if present else 0
    if m == 0:
        return [None] * len(values)
    return [None if v is None else (m / v if v != 0 else math.inf) for v in values]


def layout_matches(image, control):
    if len(image["lanes"]) != len(control["lanes"]):
        return False
    return all((a["roi"] is None) == (b["roi"] is None) for a, b in zip(image["lanes"], control["lanes"]))


def inverse(value):
    return 1.0 / value if value != 0 else math.inf


def expected_image(experiment, workspace, index):
    """Every lane's expected threshold and intensity for one image, the
    normalisation factors included."""
    images = images_of(experiment)
    image = images[index]
    lanes = measure_lanes(image, workspace)
    for entry in lanes:
        if entry is not None:
            entry.update(loading_factor=None, internal_factors=[], loading_adjusted_internal_factors=[])

    control = image["associated_control_image"]
    if control is not None and layout_matches(image, control):
        source = next((im for im in images if im["rel_path"] == control["rel_path"]), None)
        if source is None:
            fail(f"the loading control {control['rel_path']} is not an image of the experiment")
        # The control lanes' raw sums, measured on the control image's file
        # at the ROIs of the control copy.
        control_lanes = measure_lanes(control, workspace)
        factors = loading_factors([None if c is None else c["raw_summed"] for c in control_lanes])
        for entry, factor in zip(lanes, factors):
            if entry is not None:
                entry["loading_factor"] = factor
        adjusted_list = [
            inverse(entry["loading_factor"] * adjusted(entry["raw_summed"], entry["background"]))
            for lane, entry in zip(image["lanes"], lanes)
            if lane["is_control"] and entry is not None and entry["loading_factor"] is not None
        ]
        for entry in lanes:
            if entry is not None:
                entry["loading_adjusted_internal_factors"] = list(adjusted_list)

    internal = [
        inverse(adjusted(entry["raw_summed"], entry["background"]))
        for lane, entry in zip(image["lanes"], lanes)
        if lane["is_control"] and entry is not None
    ]
    for entry in lanes:
        if entry is not None:
            entry["internal_factors"] = list(internal)
    return lanes


def same_real(a, b):
    if a is None or b is None:
        return a is None and b is None
    return a == b or (math.isnan(a) and math.isnan(b))


def same_reals(a, b):
    return len(a) == len(b) and all(same_real(x, y) for x, y in zip(a, b))


def check_image(experiment, workspace, index):
    """The stored thresholds and intensities of one image equal the
    expected ones. Returns the list of differences."""
    image = images_of(experiment)[index]
    problems = []
    for k, (lane, want) in enumerate(zip(image["lanes"], expected_image(experiment, workspace, index))):
        if want is None:
            continue
        got = lane["roi"]["intensity"]
        where = f"{image['rel_path']} lane {k + 1}"
        if got is None:
            problems.append(f"{where}: no intensity")
            continue
        if lane["background_threshold"] != want["threshold"]:
            problems.append(f"{where}: threshold {lane['background_threshold']}, expected {want['threshold']}")
        for key in ("raw_summed", "background", "pixel_count"):
            if got[key] != want[key]:
                problems.append(f"{where}: {key} {got[key]}, expected {want[key]}")
        if not same_real(got["loading_factor"], want["loading_factor"]):
            problems.append(f"{where}: loading_factor {got['loading_factor']}, expected {want['loading_factor']}")
        for key in ("internal_factors", "loading_adjusted_internal_factors"):
            if not same_reals(got[key], want[key]):
                problems.append(f"{where}: {key} {got[key]}, expected {want[key]}")
    return problems


def overlap(a, b):
    """Intersection over union of two (x0, y0, x1, y1) boxes, ends excluded."""
    ix = min(a[2], b[2]) - max(a[0], b[0])
    iy = min(a[3], b[3]) - max(a[1], b[1])
    if ix <= 0 or iy <= 0:
        return 0.0
    area = lambda r: (r[2] - r[0]) * (r[3] - r[1])
    return ix * iy / (area(a) + area(b) - ix * iy)


def check_on_bands(image, gel, row):
    """One lane per lane of the gel, lane i's ROI on the band of lane i in
    the row: its centre inside the band's box and a fair overlap."""
    problems = []
    if len(image["lanes"]) != gel["lanes"]:
        problems.append(f"{image['rel_path']}: {len(image['lanes'])} lanes, the gel has {gel['lanes']}")
    bands = {b["lane"]: b["box"] for b in gel["bands"] if b["row"] == row}
    for k, lane in enumerate(image["lanes"]):
        roi = lane["roi"]
        if roi is None or k not in bands:
            problems.append(f"{image['rel_path']} lane {k + 1}: no ROI or no band")
            continue
        x0, y0, x1, y1 = bands[k]
        band = (x0, y0, x1 + 1, y1 + 1)
        box = (roi["x"], roi["y"], roi["x"] + roi["width"], roi["y"] + roi["height"])
        cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
        if not (band[0] <= cx <= band[2] and band[1] <= cy <= band[3]) or overlap(box, band) < 0.3:
            problems.append(f"{image['rel_path']} lane {k + 1}: ROI {box} is not on the band {band}")
    return problems


# ------------------------------------------------------------ the tables

def real_text(value):
    """The shortest decimal that reads back as the same 64-bit real, in
    plain positional notation, without a point when integral."""
    if math.isnan(value):
        return "NaN"
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    text = format(Decimal(repr(value)), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


def mean(values):
    total = 0.0
    for v in values:
        total += v
    return total / len(values)


def csv_cell(entry, method):
    if entry is None:
        return ""
    a = adjusted(entry["raw_summed"], entry["background"])
    if method == "mean":
        return "" if entry["pixel_count"] == 0 else real_text(a / entry["pixel_count"])
    if method == "sum":
        return str(a)
    lf, lai, internal = entry["loading_factor"], entry["loading_adjusted_internal_factors"], entry["internal_factors"]
    if lai and lf is not None:
        return real_text((a * mean(lai)) * lf)
    if internal:
        return real_text(a * mean(internal))
    if lf is not None:
        return real_text(a * lf)
    return ""


def expected_csv(experiment, workspace, method):
    images = images_of(experiment)
    if not images:
        return ""
    columns = [expected_image(experiment, workspace, i) for i in range(len(images))]
    rows = max(len(c) for c in columns)
    lines = [",".join(im["name"] for im in images)]
    for k in range(rows):
        lines.append(",".join(csv_cell(c[k] if k < len(c) else None, method) for c in columns))
    return "\n".join(lines)


NOTE = "\x00note\x00"
AUDIT_COLUMNS = [
    ("Lane ID", "Lane identifier"),
    ("Background Threshold", "Threshold intensity value used to separate foreground from background."),
    ("Total Background Subtracted", "Total background subtracted from the ROI. The threshold is subtracted from each pixel intensity and if the background is larger than the pixel intensity, only the difference is subtracted. This means ROIs of the same size can have different values. formula: value=SUM(MAX(pixel_intensity - background_threshold, 0)"),
    ("Pixel Count", "Total number of pixels contained in the ROI. "),
    ("Raw Sum Intensity", "Sum of pixel intensity values in the ROI without subtracting background. formula: value=Sum(pixel_intensity)"),
    ("Adjusted Sum Intensity", "Sum of pixel intensity values after the total background has been subtracted formula: value=Sum(pixel_intensity)-total_background"),
    ("Raw Mean Intensity", "Raw mean intensity value calculated by taking the raw summed intensity and dividing by pixel count. formula: value=raw_sum_intensity / pixel_count"),
    ("Adjusted Mean Intensity", "Adjusted mean intensity value calculated by taking the adjusted summed intensity and dividing by pixel count. formula: value=sum_intensity / pixel_count"),
    ("Loading Control Factor", "The loading control factor calculated as the INVERSE of what is documented here from the raw summed intensity: " + NOTE + " "),
    ("Loading Control Normalized Intensity", "The adjusted summed intensity MULTIPLIED (since we use the INVERSE previously) by the loading control factor as documented here: " + NOTE + " "),
    ("Internal Control Factors", "Internal control factors used to normalize the intensity values. This is a vector of factors for each internal control. formula: value=1/adjusted_summed_intensity "),
    ("Internal Control Combined Factor", "The combined internal control factors found by averaging the vector of factors provided in the previous column. formula: value=sum(internal_control_factors)/internal_control_factor_count "),
    ("Internal Control Normalized Intensity", "The adjusted summed intensity relative to the internal control lanes (lanes in same image) average summed intensity. This does NOT account for loading control. formula: value=adjusted_sum_intensity*combined_internal_control_factor "),
    ("Loading Control Adjusted Internal Control Factors", "The loading control adjusted internal control factors. formula: value=1/(internal_control_intensity*associated_loading_control_factor) "),
    ("Loading Control Adjusted Internal Control Combined Factor", "The combined loading control adjusted factors. formula: value=sum(adjusted_internal_control_factors)/internal_control_factor_count "),
    ("Normalized Intensity", "The final normalized intensity accounting for loading and internal controls found by dividing the loading_control_normalized value by the average internal control lane intensities after they are normalized to their loading control. formula: value=loading_control_normalized/sum(internal_control_loading_normalized)/internal_control_count"),
    ("ROI (x y width height)", "Region of interest on the image expressed as a rectangle with starting x,y position and the width and height."),
    ("Background Detection Method", "An identifier for the background detection method used to detect the background threshold for the lane."),
]
METHOD_IDS = {"None": "none", "AutoOtsuImage": "auto_otsu", "MedianPixelsAroundROITopAndBottom": "median_ROI_top_bottom"}


def audit_line(k, lane, entry):
    roi = lane["roi"]
    a = adjusted(entry["raw_summed"], entry["background"])
    count = entry["pixel_count"]
    lf, internal, lai = entry["loading_factor"], entry["internal_factors"], entry["loading_adjusted_internal_factors"]
    reals = lambda values: " ".join(real_text(v) for v in values)
    cells = [
        str(k + 1), str(entry["threshold"]), str(entry["background"]), str(count), str(entry["raw_summed"]), str(a),
        real_text(entry["raw_summed"] / count) if count else "", real_text(a / count) if count else "",
        real_text(lf) if lf is not None else "", real_text(a * lf) if lf is not None else "",
        reals(internal), real_text(mean(internal)) if internal else "NaN",
        real_text(a * mean(internal)) if internal else "",
        reals(lai), real_text(mean(lai)) if lai else "NaN",
        real_text((a * mean(lai)) * lf) if lai and lf is not None else "",
        f"{roi['x']} {roi['y']} {roi['width']} {roi['height']}",
        METHOD_IDS[lane["settings"]["background_detection_method"]],
    ]
    return ",".join(cells)


def check_audit(text, experiment, workspace, index):
    """The audit table of one image, the note address taken as it stands
    (it is a setting of the program) but the same in both places."""
    image = images_of(experiment)[index]
    entries = expected_image(experiment, workspace, index)
    lines = [",".join(name for name, _ in AUDIT_COLUMNS), ",".join(f'"{d}"' for _, d in AUDIT_COLUMNS)]
    lines += [audit_line(k, lane, e) for k, (lane, e) in enumerate(zip(image["lanes"], entries)) if e is not None]
    pattern = re.escape("\n".join(lines) + "\n").replace(re.escape(NOTE), r"(\S+)")
    match = re.fullmatch(pattern, text)
    if match is None or len(set(match.groups())) != 1:
        want = "\n".join(lines) + "\n"
        return [f"the audit differs:\n--- got\n{text}--- expected (note address as {NOTE!r})\n{want}"]
    return []


# ------------------------------------------------------------ screenshots

def screenshot_gray(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(np.float64)


def least_squares_offset(s, t):
    """The offset of t in s with the least sum of squared differences,
    computed with FFTs, and that sum."""
    th, tw = t.shape
    sh, sw = s.shape
    size = tuple(1 << (n - 1).bit_length() for n in (sh + th, sw + tw))  # fast FFT sizes
    corr = np.fft.irfft2(np.fft.rfft2(s, size) * np.conj(np.fft.rfft2(t, size)), size)
    energy = np.fft.irfft2(np.fft.rfft2(s * s, size) * np.conj(np.fft.rfft2(np.ones_like(t), size)), size)
    ssd = (energy - 2 * corr)[: sh - th + 1, : sw - tw + 1] + (t * t).sum()
    y, x = np.unravel_index(np.argmin(ssd), ssd.shape)
    return int(x), int(y)


def half(a):
    h, w = a.shape[0] // 2 * 2, a.shape[1] // 2 * 2
    return (a[0:h:2, 0:w:2] + a[1:h:2, 0:w:2] + a[0:h:2, 1:w:2] + a[1:h:2, 1:w:2]) / 4


def find_image(shot, gray):
    """Where the grey copy is shown unscaled in the screenshot: a search at
    half resolution, refined at full resolution. Returns x, y and the root
    mean squared difference there."""
    s = shot[:, :, 0]
    # The ROI outlines drawn over the image are left out of the difference:
    # only grey pixels of the screenshot count.
    grey = np.abs(shot[:, :, 0] - shot[:, :, 1]) <= 2
    t = gray.astype(np.float64)
    th, tw = t.shape
    cx, cy = least_squares_offset(half(s), half(t))
    best = None
    for y in range(max(0, 2 * cy - 2), min(s.shape[0] - th, 2 * cy + 2) + 1):
        for x in range(max(0, 2 * cx - 2), min(s.shape[1] - tw, 2 * cx + 2) + 1):
            keep = grey[y:y + th, x:x + tw]
            d = float(((s[y:y + th, x:x + tw] - t)[keep] ** 2).mean())
            if best is None or d < best[2]:
                best = (x, y, d)
    return best[0], best[1], math.sqrt(best[2])


# -------------------------------------------------------------- commands

def cmd_images(kst):
    """Prints each image's relative path, in the experiment's order."""
    for image in images_of(load_experiment(kst)):
        print(image["rel_path"])


def cmd_check_detection(kst, workspace, gels, index, row):
    """The image at the index has one lane per lane of its gel, each ROI on
    its band of the row, and every stored value as computed here."""
    experiment = load_experiment(kst)
    image = images_of(experiment)[int(index)]
    gel = next(g for g in json.loads(Path(gels).read_text()) if g["file"] == image["rel_path"])
    problems = check_on_bands(image, gel, int(row)) + check_image(experiment, workspace, int(index))
    if problems:
        fail("\n".join(problems))


def cmd_check_values(kst, workspace):
    """Every image's stored values equal the values computed here."""
    experiment = load_experiment(kst)
    problems = []
    for i in range(len(images_of(experiment))):
        problems += check_image(experiment, workspace, i)
    if problems:
        fail("\n".join(problems))


def cmd_csv(kst, workspace, method):
    sys.stdout.write(expected_csv(load_experiment(kst), workspace, method))


def cmd_check_audit(kst, audit, workspace, index):
    problems = check_audit(Path(audit).read_text(), load_experiment(kst), workspace, int(index))
    if problems:
        fail("\n".join(problems))


def shown_image(shot, workspace, kst, index):
    """The image at the index as find_image finds it in the screenshot: its
    path, x, y and the difference there; fails when it is not on the screen."""
    image = images_of(load_experiment(kst))[int(index)]
    gray = gray_copy(Path(workspace) / image["rel_path"], image["settings"]["invert"])
    x, y, rms = find_image(screenshot_gray(shot), gray)
    if rms > 8.0:
        fail(f"{image['rel_path']} is not shown (best match at {x},{y} differs by {rms:.1f} grey levels)")
    return image["rel_path"], x, y, rms


def cmd_locate(shot, workspace, kst, index):
    """Prints x y of the top-left corner where the image at the index is
    shown unscaled; fails when it is not on the screen."""
    _, x, y, _ = shown_image(shot, workspace, kst, index)
    print(x, y)


def cmd_check_sharp(shot, workspace, kst, index):
    """The image at the index is shown unscaled with every pixel exactly its
    grey level: drawn between screen pixels, each row and column would be
    blended with its neighbours."""
    path, x, y, rms = shown_image(shot, workspace, kst, index)
    if rms > 0.5:
        fail(f"{path} is blurred at {x},{y}: it differs by {rms:.2f} grey levels")


def cmd_same(kst, other):
    """The two experiment files hold the same experiment."""
    if load_experiment(kst) != load_experiment(other):
        fail(f"{kst} and {other} differ")


def cmd_check_burst(before, after, index, lane, max_dx):
    """AFTER is BEFORE with the ROI of one lane moved right by 0 to MAX_DX
    pixels along a drag (a pixel of slack up and down), measured again:
    one of the states a burst of drags of that ROI goes through."""
    old, new = load_experiment(before), load_experiment(after)
    i, k = int(index), int(lane)
    old_lane, new_lane = images_of(old)[i]["lanes"][k], images_of(new)[i]["lanes"][k]
    old_roi, new_roi = old_lane["roi"], new_lane["roi"]
    dx, dy = new_roi["x"] - old_roi["x"], new_roi["y"] - old_roi["y"]
    if not (0 <= dx <= int(max_dx) and abs(dy) <= 1):
        fail(f"the ROI moved by {dx},{dy}, not along the drag")
    for key in ("x", "y", "intensity"):
        new_roi[key] = old_roi[key]
    new_lane["background_threshold"] = old_lane["background_threshold"]
    if new != old:
        fail("more than the dragged ROI changed")


def cmd_colour_in(shot, x0, y0, x1, y1, colour):
    """Succeeds when a pixel of the box (ends excluded) has the colour R,G,B."""
    want = np.array([int(c) for c in colour.split(",")], dtype=np.float64)
    box = screenshot_gray(shot)[int(y0):int(y1), int(x0):int(x1)]
    if not (np.abs(box - want).max(axis=2) <= 2).any():
        fail(f"no pixel of colour {colour} in {x0},{y0} to {x1},{y1}")


def cmd_differ(shot_a, shot_b, x0, y0, x1, y1, least):
    """Succeeds when at least LEAST pixels of the box (ends excluded) differ
    between two screenshots by more than a few levels."""
    a = screenshot_gray(shot_a)[int(y0):int(y1), int(x0):int(x1)]
    b = screenshot_gray(shot_b)[int(y0):int(y1), int(x0):int(x1)]
    differing = int((np.abs(a - b).max(axis=2) > 8).sum())
    if differing < int(least):
        fail(f"only {differing} pixels of {x0},{y0} to {x1},{y1} differ")


def cmd_band(gels, name, row, lane):
    """Prints the box (x0 y0 x1 y1, inclusive) of one band of a gel."""
    gel = next(g for g in json.loads(Path(gels).read_text()) if g["file"] == name)
    print(*next(b["box"] for b in gel["bands"] if b["row"] == int(row) and b["lane"] == int(lane)))


def cmd_lanes(kst, index):
    """Prints the number of lanes of the image at the index."""
    print(len(images_of(load_experiment(kst))[int(index)]["lanes"]))


def cmd_get(kst, *path):
    """Prints one value of the experiment file, given by its keys and indices."""
    value = load_experiment(kst)
    for key in path:
        value = value[int(key)] if isinstance(value, list) else value[key]
    print(json.dumps(value) if isinstance(value, (dict, list)) or value is None else value)


COMMANDS = {
    "images": cmd_images,
    "check-detection": cmd_check_detection,
    "check-values": cmd_check_values,
    "csv": cmd_csv,
    "check-audit": cmd_check_audit,
    "locate": cmd_locate,
    "check-sharp": cmd_check_sharp,
    "colour-in": cmd_colour_in,
    "differ": cmd_differ,
    "same": cmd_same,
    "check-burst": cmd_check_burst,
    "band": cmd_band,
    "lanes": cmd_lanes,
    "get": cmd_get,
}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        fail(f"usage: {sys.argv[0]} {'|'.join(COMMANDS)} ARGS...")
    COMMANDS[sys.argv[1]](*sys.argv[2:])
