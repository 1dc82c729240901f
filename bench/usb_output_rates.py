"""Real-time frame rates of "usb-dmx" through the host, with a socat pty pair and a fake widget:
a Pro (one frame per 25 ms) and an Open DMX box (one per 23 ms plus the line's own time). Prints
the figures and asserts nothing. Run as root (network namespace): python3 bench/usb_output_rates.py
--host BUILD/tembrin-core-host --build BUILD
"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support"))
import fake_dmx_widget as fw  # noqa: E402
import tembrin_host  # noqa: E402

SECONDS = 5.0


def measure(count):
    n1, t1 = count(), time.monotonic()
    time.sleep(SECONDS)
    n2, t2 = count(), time.monotonic()
    return (n2 - n1) / (t2 - t1)


def main():
    tembrin_host.options()
    folder = tempfile.mkdtemp(prefix="tembrin-usb-bench-")
    try:
        for pro, label, count in (
                (True, "Enttec Pro", lambda w: len(fw.pro_frames(w.received()))),
                (False, "Open DMX", lambda w: len(w.received()) / fw.OPEN_DMX_FRAME_SIZE)):
            pair = fw.SerialPair(folder, "pro" if pro else "open")
            widget = fw.FakeWidget(pair, pro)
            host = tembrin_host.Host(data_home=os.path.join(folder, "data"),
                                     extra_args=["--extra-serial-port", f"{pair.port},0403,6001,,,B"])
            try:
                fw.wait_for(lambda: count(widget) >= 5)
                fps = measure(lambda: count(widget))
                reported = host.call("get_status")["usb"]["fps"]
                print(f"{label}: {fps:.1f} frames/s on the wire, {reported:.1f} reported")
            finally:
                host.close()
                widget.close()
                pair.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
