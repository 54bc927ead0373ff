"""The page's speed and weight, measured in headless Chromium.

    web_figures.py PAGE BARE [PAIRS]

- First picture: from navigation (the page's time origin) to the end of the
  first frame rendered after the picture is put on the canvas, against bench/web_bare.html, which
  only fills one 640x480 ImageData in a script and puts it on a canvas. Both
  are opened from their files, alternately, PAIRS times (default 41); the
  figure is the median of the pairs' ratios. Target: 1.2x.
- A path command: path 9 chosen with the mouse from the open Paths submenu,
  from the click event's time stamp to the picture put on the canvas, and to
  the end of the frame after it; median of 51. Target: under 2 ms.
- Weight: the page file's size. Target: 64 KiB.
Both pages carry the same probe, put in through the DevTools protocol before
any script of theirs runs, so that the page itself holds no timing code.
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402

# Times the first picture put on any canvas (putImageData or drawImage), and
# the end of the next frame's rendering (style, layout, paint) after it: a
# message posted from that frame's animation callback is handled once the
# frame is done. And every click's time stamp.
PROBE = """
(() => {
  window.__probe = {drawn: [], frames: [], clicks: []};
  const channel = new MessageChannel();
  channel.port1.onmessage = () => window.__probe.frames.push(performance.now());
  const record = () => {
    const now = performance.now();
    window.__probe.drawn.push(now);
    requestAnimationFrame(() => channel.port2.postMessage(0));
  };
  for (const name of ['putImageData', 'drawImage']) {
    const original = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function (...args) {
      const result = original.apply(this, args);
      if (this.canvas.isConnected) record();
      return result;
    };
  }
  addEventListener('click', e => window.__probe.clicks.push(e.timeStamp), true);
})();
"""


def first_picture(b, url):
    b.driver.get(url)
    return b.driver.execute_async_script(
        "const done = arguments[0];"
        "const wait = () => window.__probe.frames.length ? done([window.__probe.drawn[0],"
        " window.__probe.frames[0]]) : setTimeout(wait, 5); wait();")


def click(b, x, y):
    for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
        b.cdp("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left" if kind != "mouseMoved" else "none",
              clickCount=1)


def centre(b, label):
    return b.driver.execute_script(
        "const item = [...document.querySelectorAll('[role=menuitem]')].find(e => e.textContent === arguments[0]);"
        "const r = item.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];", label)


def main():
    page, bare = (os.path.abspath(p) for p in sys.argv[1:3])
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 41
    b = browser.Browser()
    try:
        b.device_scale(1)
        b.cdp("Page.addScriptToEvaluateOnNewDocument", source=PROBE)
        ratios, page_times, bare_times, page_drawn, bare_drawn = [], [], [], [], []
        for i in range(pairs + 2):
            order = [("page", page), ("bare", bare)]
            if i % 2:
                order.reverse()
            times = {}
            for name, path in order:
                times[name] = first_picture(b, "file://" + path)
            if i < 2:
                continue  # the first loads warm the browser's caches
            page_times.append(times["page"][1])
            bare_times.append(times["bare"][1])
            page_drawn.append(times["page"][0])
            bare_drawn.append(times["bare"][0])
            ratios.append(times["page"][1] / times["bare"][1])
        first = statistics.median(ratios)

        b.driver.get("file://" + page)
        file_item = centre(b, "file")
        commands = []
        frames = []
        for i in range(51 + 3):
            click(b, *file_item)
            paths = centre(b, "Paths")
            b.cdp("Input.dispatchMouseEvent", type="mouseMoved", x=paths[0], y=paths[1])
            nine = centre(b, "9")
            b.cdp("Input.dispatchMouseEvent", type="mouseMoved", x=nine[0], y=nine[1])
            b.driver.execute_script("window.__probe.drawn = []; window.__probe.frames = []; window.__probe.clicks = [];")
            click(b, *nine)
            probe = b.driver.execute_async_script(
                "const done = arguments[0];"
                "const wait = () => window.__probe.frames.length ? done(window.__probe) : setTimeout(wait, 5); wait();")
            assert b.driver.execute_script("return app.path") == 9
            if i < 3:
                continue
            commands.append(probe["drawn"][0] - probe["clicks"][0])
            frames.append(probe["frames"][0] - probe["clicks"][0])
        commands.sort()
        command = statistics.median(commands)
        size = os.path.getsize(page)
    finally:
        b.close()

    print(f"first picture, navigation to the end of the frame that shows it (median of {pairs} pairs): page "
          f"{statistics.median(page_times):.1f} ms, bare {statistics.median(bare_times):.1f} ms, "
          f"ratio {first:.2f}x (target 1.2x)")
    print(f"  picture put on the canvas: page {statistics.median(page_drawn):.1f} ms, "
          f"bare {statistics.median(bare_drawn):.1f} ms")
    print(f"path 9 from the menu click to the picture on the canvas: median {command:.2f} ms, "
          f"95th percentile {commands[int(len(commands) * 0.95)]:.2f} ms, "
          f"{command / 2:.2f}x the 2 ms target; to the end of the next frame {statistics.median(frames):.1f} ms")
    print(f"page file: {size} bytes, {size / 65536:.2f}x the 64 KiB target")


if __name__ == "__main__":
    main()
