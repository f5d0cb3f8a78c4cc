#!/usr/bin/python3
"""Trains the band-segmentation network and exports it to ONNX.

    /usr/bin/python3 train.py --data work/train --out work/run --steps 3000
    /usr/bin/python3 train.py --export work/run/model.pt --onnx ../../assets/band_detection.onnx

The network is a compact U-Net. It is fully convolutional, so it trains on
crops of the network-scale inputs and runs on the whole 1024 x 1024 input.
It first rescales the picture's grey levels (`Normalise`), so that a dim
blot whose bands rise 15 grey levels over the ground looks to the rest of it
like one whose bands rise 200. It works on cells of 4 x 4 pixels and below
and predicts the 16 pixels of each cell from the cell's features, so no
layer runs at full resolution, which keeps inference cheap on a CPU.
"""
import argparse
import copy
import math
import os
import time

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

import make_dataset

SIDE = 1024
CELL = 4            # the network works on cells of CELL x CELL pixels
RANK = 64           # the grey-level statistics' rank from the top and from the bottom
MIN_RANGE = 3.0 / 255.0
CLIP = (-2.0, 4.0)


class Normalise(nn.Module):
    """The picture's grey levels and extent, from 4 x 4 cell means.

    The input is the grey copy scaled to fit, top-left, zero elsewhere. The
    picture's extent (`valid`, one value per cell) is every cell row and
    column up to the last one holding a non-zero pixel. Over the cells inside
    it, `hi` is the 64th highest cell mean after a minimum over three cells
    side by side (specks and hot pixels span fewer, bands more) and `lo` the
    64th lowest after a maximum over three. The network sees
    (x - lo) / max(hi - lo, 3/255), clipped to -2 .. 4.
    """

    def __init__(self, side=SIDE // CELL):
        super().__init__()
        self.register_buffer("index", torch.arange(1, side + 1, dtype=torch.float32))

    def forward(self, x):
        """(lo, scale) [B, 1, 1, 1] and the extent [B, 1, S/4, S/4] of a batch [B, 1, S, S]."""
        m = F.avg_pool2d(x, CELL)
        s = m.shape[-1]
        idx = self.index[:s]
        rows = (m.amax(dim=3, keepdim=True) > 0).float() * idx.view(1, 1, s, 1)
        cols = (m.amax(dim=2, keepdim=True) > 0).float() * idx.view(1, 1, 1, s)
        valid = ((idx.view(1, 1, s, 1) <= rows.amax(dim=2, keepdim=True)).float()
                 * (idx.view(1, 1, 1, s) <= cols.amax(dim=3, keepdim=True)).float())
        inside = valid > 0.5
        eroded = -F.max_pool2d(-m, (1, 3), 1, (0, 1))
        dilated = F.max_pool2d(m, (1, 3), 1, (0, 1))
        hi_cells = torch.where(inside, eroded, m.new_tensor(-1.0))
        lo_cells = torch.where(inside, -dilated, m.new_tensor(-2.0))
        hi = torch.topk(hi_cells.flatten(1), RANK, dim=1).values[:, RANK - 1:RANK]
        lo = -torch.topk(lo_cells.flatten(1), RANK, dim=1).values[:, RANK - 1:RANK]
        scale = 1.0 / torch.clamp(hi - lo, min=MIN_RANGE)
        return lo.view(-1, 1, 1, 1), scale.view(-1, 1, 1, 1), valid


def apply_levels(x, lo, scale):
    return torch.clamp((x - lo) * scale, CLIP[0], CLIP[1])


def conv(cin, cout, stride=1, norm=True):
    """3 x 3 convolution, batch normalisation and ReLU; without `norm` the
    convolution has a bias in place of the normalisation (the form the
    exported graph has once the normalisations are folded in)."""
    return nn.Sequential(nn.Conv2d(cin, cout, 3, stride=stride, padding=1, bias=not norm),
                         nn.BatchNorm2d(cout) if norm else nn.Identity(), nn.ReLU(inplace=True))


class BandNet(nn.Module):
    """A U-Net whose finest level is 1/4 of the input.

    Input: the normalised picture [B, 1, S, S] and its extent per cell
    [B, 1, S/4, S/4]. Each cell of 4 x 4 pixels becomes 16 channels (plus
    the extent); two layers at 1/4 scale, then two at each of 1/8 .. 1/64;
    a decoder back to 1/4 adds 1 x 1 projections of the encoder's levels;
    a 1 x 1 head gives 16 band logits per cell, one per pixel of the cell.
    Nothing runs at full resolution, which is what costs most on a CPU.
    """

    def __init__(self, stem=32, c=(48, 64, 96, 128), d=32, norm=True):
        super().__init__()
        self.stem = nn.Sequential(conv(CELL * CELL + 1, stem, norm=norm), conv(stem, stem, norm=norm))
        chans = (stem,) + tuple(c)
        self.down = nn.ModuleList(nn.Sequential(conv(chans[i], chans[i + 1], stride=2, norm=norm),
                                                conv(chans[i + 1], chans[i + 1], norm=norm))
                                  for i in range(len(c)))
        self.lateral = nn.ModuleList(nn.Conv2d(ch, d, 1) for ch in chans)
        self.refine = nn.ModuleList(conv(d, d, norm=norm) for _ in range(len(c)))
        self.head = nn.Conv2d(d, CELL * CELL, 1)

    def forward(self, x, valid):
        y = self.stem(torch.cat([F.pixel_unshuffle(x, CELL), valid], dim=1))
        levels = [y]
        for block in self.down:
            y = block(y)
            levels.append(y)
        z = self.lateral[-1](levels[-1])
        for i in reversed(range(len(levels) - 1)):
            z = F.interpolate(z, scale_factor=2.0, mode="bilinear", align_corners=False)
            z = self.refine[i](z + self.lateral[i](levels[i]))
        return self.head(z)  # [B, 16, S/4, S/4]: the logit of pixel (i, j) of a cell in channel 4 i + j


def full_logits(net, x, valid):
    """The band logit at the size of the normalised input x."""
    return F.pixel_shuffle(net(x, valid), CELL)


def fold_batch_norms(net):
    """The same network with every batch normalisation folded into the
    convolution before it (for export; the network must be in eval mode)."""
    from torch.nn.utils.fusion import fuse_conv_bn_eval
    for module in net.modules():
        if isinstance(module, nn.Sequential):
            for i in range(len(module) - 1):
                if isinstance(module[i], nn.Conv2d) and isinstance(module[i + 1], nn.BatchNorm2d):
                    module[i] = fuse_conv_bn_eval(module[i], module[i + 1])
                    module[i + 1] = nn.Identity()
    return net


class Exported(nn.Module):
    """Input [1, 1, 1024, 1024] in 0..1 to [1, 2, 1024, 1024]: channel 1 the
    band probability, channel 0 its complement. Both come from the 16 logits
    per cell, negated for channel 0, through a sigmoid and one rearrangement
    of cells into pixels. `band_bias` is added to the band logit first, which
    moves the 0.5 decision level (chosen on a validation set). With
    `opening` (rows, columns) the band probability is opened over that
    window (a minimum, then a maximum), which removes outlines thinner than
    the window and never joins two; channel 0 is then one minus it."""

    def __init__(self, net, band_bias=0.0, opening=None):
        super().__init__()
        self.normalise = Normalise()
        self.net = net
        self.opening = opening
        self.register_buffer("bias", torch.tensor(float(band_bias)))

    def forward(self, x):
        lo, scale, valid = self.normalise(x)
        z = self.net(apply_levels(x, lo, scale), valid) + self.bias
        if not self.opening:
            return F.pixel_shuffle(torch.sigmoid(torch.cat([-z, z], dim=1)), CELL)
        p = F.pixel_shuffle(torch.sigmoid(z), CELL)
        n, _, h, w = p.shape
        rows, cols = self.opening
        if rows == 1:
            # each row as a channel of its own: ONNX Runtime shares a pooling
            # out among threads by channel, and a one-row window needs no
            # other row
            p = p.reshape(n, h, 1, w)
        k, pad = (rows, cols), (rows // 2, cols // 2)  # padded with -inf: only the map's pixels count
        p = F.max_pool2d(-F.max_pool2d(-p, k, 1, pad), k, 1, pad).reshape(n, 1, h, w)
        return torch.cat([1.0 - p, p], dim=1)


def place(inp, mask):
    """The padded 1024 x 1024 canvas the program feeds: image top-left, zero elsewhere."""
    x = np.zeros((SIDE, SIDE), np.uint8)
    y = np.zeros((SIDE, SIDE), bool)
    h, w = inp.shape
    x[:h, :w] = inp
    y[:h, :w] = mask
    return x, y


def canvas_levels(normalise, canvas):
    """(lo, scale, extent in cells) of one uint8 canvas, as the exported graph computes them."""
    with torch.no_grad():
        lo, scale, valid = normalise(torch.from_numpy(canvas.astype(np.float32) / 255.0)[None, None])
    v = valid[0, 0].numpy()
    return float(lo), float(scale), int(v[:, 0].sum()), int(v[0].sum())


class Sample:
    """One training image at network scale with the grey-level statistics
    of both polarities (the program's invert setting on and off), and the
    band pixels under or beside a speck, a hot pixel or dust."""

    def __init__(self, inp, mask, marked, normalise):
        self.inp, self.mask, self.marked = inp, mask, marked
        self.stats = [canvas_levels(normalise, place(p, mask)[0]) for p in (inp, 255 - inp)]


def load_samples(folders, normalise):
    """The samples of every folder in turn; a folder named more than once is
    shown that many times as often, its images loaded once."""
    loaded = {}
    for folder in dict.fromkeys(folders):
        loaded[folder] = [Sample(i, m, k, normalise) for i, m, k in make_dataset.load(folder)]
    return [s for folder in folders for s in loaded[folder]]


def batch(samples, rng, size, crop, crop_w=None):
    """Crops (aligned to cells; `crop` rows by `crop_w` columns, square
    without `crop_w`) of normalised canvases, their extents per cell, their
    band masks and their marked band pixels."""
    ch, cw = crop, crop_w or crop
    xs, vs, ys, ks = [], [], [], []
    for _ in range(size):
        s = samples[rng.integers(len(samples))]
        flip_levels = rng.random() < 0.5
        lo, scale, cell_rows, cell_cols = s.stats[1 if flip_levels else 0]
        inp = 255 - s.inp if flip_levels else s.inp
        h, w = inp.shape
        # crops mostly inside the picture, sometimes over its padded edge
        if rng.random() < 0.85:
            y0 = rng.integers(0, max(1, h - ch + 1)) if h > ch else 0
            x0 = rng.integers(0, max(1, w - cw + 1)) if w > cw else 0
        else:
            y0 = rng.integers(0, SIDE - ch + 1)
            x0 = rng.integers(0, SIDE - cw + 1)
        y0, x0 = y0 - y0 % CELL, x0 - x0 % CELL
        cx = np.zeros((ch, cw), np.float32)
        cy = np.zeros((ch, cw), bool)
        ck = np.zeros((ch, cw), bool)
        sub_i = inp[y0:y0 + ch, x0:x0 + cw]
        cx[:sub_i.shape[0], :sub_i.shape[1]] = sub_i
        cy[:sub_i.shape[0], :sub_i.shape[1]] = s.mask[y0:y0 + ch, x0:x0 + cw]
        ck[:sub_i.shape[0], :sub_i.shape[1]] = s.marked[y0:y0 + ch, x0:x0 + cw]
        rows = (np.arange(y0 // CELL, (y0 + ch) // CELL) < cell_rows).astype(np.float32)
        cols = (np.arange(x0 // CELL, (x0 + cw) // CELL) < cell_cols).astype(np.float32)
        valid = rows[:, None] * cols[None, :]
        level = np.clip((cx / 255.0 - lo) * scale, CLIP[0], CLIP[1])
        if rng.random() < 0.5:
            level, valid, cy, ck = level[:, ::-1], valid[:, ::-1], cy[:, ::-1], ck[:, ::-1]
        xs.append(level)
        vs.append(valid)
        ys.append(cy)
        ks.append(ck)
    as_tensor = lambda a: torch.from_numpy(np.stack(a).astype(np.float32)[:, None])
    return as_tensor(xs), as_tensor(vs), as_tensor(ys)[:, 0], torch.from_numpy(np.stack(ks))


def shifted_any(t, reach, dim):
    """Pixels with a band pixel within `reach` before them (first) and after them (second) along `dim`."""
    before = torch.zeros_like(t)
    after = torch.zeros_like(t)
    n = t.shape[dim]
    for s in range(1, min(reach, n - 1) + 1):
        before.narrow(dim, s, n - s).logical_or_(t.narrow(dim, 0, n - s))
        after.narrow(dim, 0, n - s).logical_or_(t.narrow(dim, s, n - s))
    return before, after


def loss_weights(target, gap_weight=1.0, edge_weight=1.0, side_weight=1.0, marked=None, speck_weight=1.0, reach=6):
    """Per-pixel loss weights. Background pixels with band pixels within
    `reach` on both their left and their right (the narrow gaps between
    neighbouring lanes) count `gap_weight` times, so that the network keeps
    adjacent bands apart; background pixels within `reach` above or below a
    band count `edge_weight` times, so that a band does not run into the smear
    under it or the band above; band pixels within `reach` of the band's left
    or right end count `side_weight` times, so that a faint band is not found
    narrower than it is (the detection flow fills a gap between two found
    bands that is as wide as the reference with an interpolated band); band
    pixels under or beside a speck, a hot pixel or dust (`marked`) count
    `speck_weight` times, so that the network does not cut a band there as
    it cuts a strip between lanes."""
    t = target.bool()
    w = torch.ones(t.shape, dtype=torch.float32)
    if side_weight > 1.0:
        left, right = shifted_any(~t, reach, t.dim() - 1)
        w[(left | right) & t] = side_weight
    if edge_weight > 1.0:
        above, below = shifted_any(t, reach, t.dim() - 2)
        w[(above | below) & ~t] = edge_weight
    if gap_weight > 1.0:
        left, right = shifted_any(t, reach, t.dim() - 1)
        w[left & right & ~t] = gap_weight
    if marked is not None and speck_weight > 1.0:
        w[marked & t] = speck_weight
    return w


def loss_fn(logits, target, gap_weight=1.0, edge_weight=1.0, side_weight=1.0, marked=None, speck_weight=1.0):
    logit = logits[:, 0]
    if gap_weight > 1.0 or edge_weight > 1.0 or side_weight > 1.0 or speck_weight > 1.0:
        weight = loss_weights(target, gap_weight, edge_weight, side_weight, marked, speck_weight)
        ce = F.binary_cross_entropy_with_logits(logit, target, weight=weight)
    else:
        ce = F.binary_cross_entropy_with_logits(logit, target)
    p = torch.sigmoid(logit)
    inter = (p * target).sum()
    dice = 1 - (2 * inter + 1) / (p.sum() + target.sum() + 1)
    return ce + 0.5 * dice


def evaluate(net, samples):
    """Pixel precision and recall of whole canvases, run as the exported model runs."""
    was_training = net.training
    net.eval()
    model = Exported(net)
    tp = fp = fn = 0
    with torch.no_grad():
        for s in samples:
            x, y = place(s.inp, s.mask)
            out = model(torch.from_numpy(x.astype(np.float32)[None, None] / 255.0))
            pred = out[0, 1].numpy() > 0.5
            tp += int((pred & y).sum())
            fp += int((pred & ~y).sum())
            fn += int((~pred & y).sum())
    net.train(was_training)
    return tp / max(1, tp + fp), tp / max(1, tp + fn)


def load_net(path):
    """A saved network (its averaged weights), in eval mode."""
    saved = torch.load(path, map_location="cpu")
    net = BandNet(**saved["arch"])
    net.load_state_dict(saved["state"])
    return net.eval()


def weights_from_onnx(net, path):
    """Loads the convolutions of an exported model (whose normalisations are
    folded in) into a network built without normalisations."""
    import onnx
    from onnx import numpy_helper
    state = net.state_dict()
    found = {}
    for init in onnx.load(path).graph.initializer:
        if init.name.startswith("net.") and init.name[4:] in state:
            found[init.name[4:]] = torch.from_numpy(numpy_helper.to_array(init).copy())
    missing = sorted(set(state) - set(found))
    if missing:
        raise SystemExit("%s lacks %s" % (path, ", ".join(missing)))
    net.load_state_dict(found)


def train(a):
    torch.manual_seed(a.seed)
    rng = np.random.default_rng(a.seed)
    torch.set_num_threads(a.threads)
    start = time.time()
    samples = load_samples(a.data, Normalise())
    held = set(np.random.default_rng(0).choice(len(samples), a.val, replace=False).tolist())
    val = [s for i, s in enumerate(samples) if i in held]
    samples = [s for i, s in enumerate(samples) if i not in held]
    print("training images", len(samples), "validation", len(val), "loaded in %.0fs" % (time.time() - start), flush=True)
    arch = {"stem": a.stem, "c": tuple(a.chans), "d": a.dec}
    if a.init_onnx:  # go on from an exported model: its graph has no normalisations left
        arch["norm"] = False
    net = BandNet(**arch)
    if a.init:  # go on from an earlier run of the same shape
        saved = torch.load(a.init, map_location="cpu")
        arch = saved["arch"]
        net = BandNet(**arch)
        net.load_state_dict(saved["state"])
    elif a.init_onnx:
        weights_from_onnx(net, a.init_onnx)
    # the saved weights are an exponential average of the trained ones
    averaged = copy.deepcopy(net).eval()
    print("parameters", sum(p.numel() for p in net.parameters()), flush=True)
    opt = torch.optim.AdamW(net.parameters(), lr=a.lr, weight_decay=1e-4)
    os.makedirs(a.out, exist_ok=True)
    start = time.time()
    running = 0.0
    for step in range(1, a.steps + 1):
        lr = a.lr * 0.5 * (1 + math.cos(math.pi * min(1.0, step / a.steps)))
        if step < a.warmup:
            lr *= step / a.warmup
        for g in opt.param_groups:
            g["lr"] = lr
        if a.wide_share > 0 and rng.random() < a.wide_share:  # a whole strip in view
            x, valid, y, marked = batch(samples, rng, a.batch, a.wide_crop[0], a.wide_crop[1])
        else:
            x, valid, y, marked = batch(samples, rng, a.batch, a.crop)
        loss = loss_fn(full_logits(net, x, valid), y, a.gap_weight, a.edge_weight, a.side_weight,
                       marked, a.speck_weight)
        opt.zero_grad()
        loss.backward()
        opt.step()
        decay = min(a.average, (1 + step) / (10 + step))
        with torch.no_grad():
            for p_avg, p in zip(averaged.state_dict().values(), net.state_dict().values()):
                if p.dtype.is_floating_point:
                    p_avg.mul_(decay).add_(p, alpha=1 - decay)
                else:
                    p_avg.copy_(p)
        running = 0.98 * running + 0.02 * loss.item() if step > 1 else loss.item()
        if step % 50 == 0:
            print("step %d loss %.4f lr %.5f %.0fs" % (step, running, lr, time.time() - start), flush=True)
        if step % a.eval_every == 0 or step == a.steps:
            prec, rec = evaluate(averaged, val)
            print("step %d pixel precision %.4f recall %.4f" % (step, prec, rec), flush=True)
            saved = {"arch": arch, "step": step, "state": averaged.state_dict()}
            torch.save(saved, os.path.join(a.out, "model.pt"))
            torch.save(saved, os.path.join(a.out, "model_%d.pt" % step))


def export(a):
    import onnx
    net = fold_batch_norms(load_net(a.export))
    model = Exported(net, a.band_bias, a.opening).eval()
    dummy = torch.zeros(1, 1, SIDE, SIDE)
    torch.onnx.export(model, dummy, a.onnx, input_names=["input"], output_names=["output"],
                      opset_version=12, do_constant_folding=True)
    m = onnx.load(a.onnx)
    m.ir_version = 7
    onnx.checker.check_model(m)
    onnx.save(m, a.onnx)
    ops = {}
    for n in m.graph.node:
        ops[n.op_type] = ops.get(n.op_type, 0) + 1
    print("wrote", a.onnx, os.path.getsize(a.onnx), "bytes; ir", m.ir_version,
          "opset", [(o.domain, o.version) for o in m.opset_import], "ops", ops,
          "parameters", sum(p.numel() for p in net.parameters()))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", nargs="+", help="one or more folders written by make_dataset.py")
    ap.add_argument("--out", default="work/run")
    ap.add_argument("--steps", type=int, default=3000)
    ap.add_argument("--batch", type=int, default=12)
    ap.add_argument("--crop", type=int, default=384, help="a multiple of 64")
    ap.add_argument("--wide-crop", type=int, nargs=2, default=[256, 1024], help="rows and columns of wide crops")
    ap.add_argument("--wide-share", type=float, default=0.0, help="share of the steps that train on wide crops")
    ap.add_argument("--lr", type=float, default=3e-3)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--stem", type=int, default=32, help="channels at 1/4 scale")
    ap.add_argument("--chans", type=int, nargs="+", default=[48, 64, 96, 128], help="encoder, 1/8 .. 1/64")
    ap.add_argument("--dec", type=int, default=32, help="decoder channels")
    ap.add_argument("--warmup", type=int, default=200)
    ap.add_argument("--average", type=float, default=0.999, help="decay of the weights' running average")
    ap.add_argument("--val", type=int, default=20)
    ap.add_argument("--eval-every", type=int, default=500)
    ap.add_argument("--init", help="a checkpoint of an earlier run to go on from")
    ap.add_argument("--init-onnx", help="an exported model to go on from (trained without normalisations)")
    ap.add_argument("--gap-weight", type=float, default=1.0)
    ap.add_argument("--edge-weight", type=float, default=1.0)
    ap.add_argument("--side-weight", type=float, default=1.0)
    ap.add_argument("--speck-weight", type=float, default=1.0,
                    help="weight of band pixels under or beside a speck, a hot pixel or dust")
    ap.add_argument("--export")
    ap.add_argument("--onnx")
    ap.add_argument("--band-bias", type=float, default=0.0)
    ap.add_argument("--opening", type=int, nargs=2, metavar=("ROWS", "COLUMNS"),
                    help="open the exported band probability over an odd window of this size")
    a = ap.parse_args()
    if a.export:
        export(a)
    else:
        train(a)


if __name__ == "__main__":
    main()
