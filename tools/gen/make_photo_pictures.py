#!/usr/bin/python3
"""Writes photo-like PNG pictures for the speed benchmark's picture row
(bench/speed/rows_png.py): smooth gradients under soft shapes, sharp detail and
grain, as painted backgrounds and photographs are; some with an alpha channel
(soft-edged cut-outs), some without. Deterministic (seeded).

  /usr/bin/python3 tools/gen/make_photo_pictures.py FOLDER [COUNT]

writes FOLDER/photo-NN.png (COUNT pictures, 21 by default) and prints their total
decoded size.
"""
import os
import random
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

# Sizes in turn (a background, wide backgrounds, scenes, large pictures, small ones).
SIZES = [(1024, 768), (1366, 768), (1280, 720), (1024, 768), (1280, 800), (640, 480), (1024, 768)]


def gradient(size, rnd):
    """Two colours across the picture at some angle, with a light from a corner."""
    w, h = size
    a, b = [tuple(rnd.randrange(256) for _ in range(3)) for _ in range(2)]
    ramp = Image.linear_gradient("L").rotate(rnd.uniform(0, 360), resample=Image.BICUBIC, expand=True)
    ramp = ramp.resize(size, Image.BICUBIC)
    base = Image.composite(Image.new("RGB", size, a), Image.new("RGB", size, b), ramp)
    light = Image.radial_gradient("L").resize((w * 2, h * 2), Image.BICUBIC)
    cx, cy = rnd.randrange(w), rnd.randrange(h)
    light = light.crop((w - cx, h - cy, 2 * w - cx, 2 * h - cy))
    glow = Image.new("RGB", size, tuple(rnd.randrange(128, 256) for _ in range(3)))
    return Image.composite(base, glow, light.point(lambda v: 128 + v // 2))


def shapes(img, rnd, count, blur, detail):
    """Soft (blurred) or sharp shapes in many colours over the picture."""
    w, h = img.size
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer)
    for _ in range(count):
        colour = tuple(rnd.randrange(256) for _ in range(3)) + (rnd.randrange(60, 230),)
        x, y = rnd.randrange(w), rnd.randrange(h)
        r = rnd.randrange(4, max(5, w // (6 if not detail else 40)))
        kind = rnd.randrange(3)
        if kind == 0:
            draw.ellipse((x - r, y - r // 2, x + r, y + r // 2), fill=colour)
        elif kind == 1:
            draw.polygon([(x + rnd.randrange(-r, r), y + rnd.randrange(-r, r)) for _ in range(5)], fill=colour)
        else:
            draw.line([(x, y), (x + rnd.randrange(-3 * r, 3 * r), y + rnd.randrange(-3 * r, 3 * r))], fill=colour,
                      width=max(1, r // 8))
    if blur:
        layer = layer.filter(ImageFilter.GaussianBlur(blur))
    return Image.alpha_composite(img.convert("RGBA"), layer)


def grain(img, rnd, sigma):
    """Film grain: noise around mid-grey added to every channel."""
    noise = Image.effect_noise(img.size, sigma).convert("RGB")
    return ImageChops.add(img.convert("RGB"), noise, scale=1.0, offset=-128)


def alpha_mask(size, rnd):
    """A soft-edged cut-out: an ellipse or two, feathered, with a few holes."""
    w, h = size
    mask = Image.new("L", size, 0)
    draw = ImageDraw.Draw(mask)
    draw.ellipse((w // 10, h // 10, w - w // 10, h - h // 10), fill=255)
    for _ in range(rnd.randrange(3, 8)):
        x, y, r = rnd.randrange(w), rnd.randrange(h), rnd.randrange(10, max(11, w // 8))
        draw.ellipse((x - r, y - r, x + r, y + r), fill=rnd.choice((0, 128, 255)))
    return mask.filter(ImageFilter.GaussianBlur(max(4, w // 60)))


def picture(index):
    rnd = random.Random(1000 + index)
    size = SIZES[index % len(SIZES)]
    img = gradient(size, rnd)
    img = shapes(img, rnd, 40, blur=max(8, size[0] // 40), detail=False)  # soft forms
    img = shapes(img, rnd, 400, blur=0, detail=True)  # sharp detail
    img = shapes(img, rnd, 150, blur=1, detail=True)
    img = grain(img, rnd, rnd.choice((6, 12, 20)))
    if index % 2:  # every second one is a cut-out with alpha
        img = img.convert("RGBA")
        img.putalpha(alpha_mask(size, rnd))
    return img


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 21
    os.makedirs(folder, exist_ok=True)
    decoded = 0
    for i in range(count):
        img = picture(i)
        img.save(os.path.join(folder, "photo-%02d.png" % i))
        decoded += img.size[0] * img.size[1] * 4
    print("%d pictures, %.1f MB decoded (32-bit pixels)" % (count, decoded / 1e6))


if __name__ == "__main__":
    main()
