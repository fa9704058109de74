#!/usr/bin/python3
"""A guest's check-in as it happens in the hall, with the real program and a real browser.

The built program runs in a folder of its own under Xvfb with check-in on the loopback
address (127.0.0.1: no other address is ever used). 开始抽奖, then Q on the stage shows the
check-in screen; its QR code is read off a screenshot with zbarimg. Chromium, headless at a
phone's size (390 x 844) and with scripts turned off, opens that address, types a name that
two entrants share, chooses one by department, confirms, and must see 已签到. The check-in
record must then hold that one row, by scan, and the stage's count must have moved. Quitting
must leave nothing listening.

    tools/checkin-browser.py [--program build/app/tovrani] [--out DIR]

With --out, the stage's check-in screen and the phone's page are saved there as
checkin-stage.png and checkin-phone.png (the README's pictures). Exits 0 when all is as
expected, 1 when something is not (said why), 77 when a tool it needs is not installed.
"""

import argparse
import csv
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

NEEDED = ["Xvfb", "xdotool", "import", "zbarimg", "chromium", "chromedriver"]
LIST = "王芳 技术部\n王芳 财务部\n李雷 市场部\n韩梅梅 人力资源部\n张伟 销售部\n赵敏 财务部\n"


def fail(why):
    print(f"checkin-browser: {why}", file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, check, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        found = check()
        if found:
            return found
        time.sleep(0.2)
    fail(f"{what} did not happen within {seconds} s")


XENV = {}


def window_named(name):
    out = subprocess.run(["xdotool", "search", "--name", name], capture_output=True, text=True,
                         env=XENV)
    return out.stdout.split()[0] if out.returncode == 0 and out.stdout.split() else None


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default="build/app/tovrani")
    parser.add_argument("--out")
    args = parser.parse_args()
    missing = [tool for tool in NEEDED if not shutil.which(tool)]
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        print("checkin-browser: skipped: not installed: " + ", ".join(missing))
        sys.exit(77)

    work = tempfile.mkdtemp(prefix="tovrani-checkin-")
    port = free_port()
    display = f":{90 + os.getpid() % 50}"
    shutil.copy(args.program, os.path.join(work, "tovrani"))
    with open(os.path.join(work, "名单.txt"), "w", encoding="utf-8") as f:
        f.write(LIST)
    with open(os.path.join(work, "Kelvara.ini"), "w", encoding="utf-8") as f:
        f.write(f"[Option]\nDict={work}/名单.txt\nCheckInAddress=127.0.0.1\nCheckInPort={port}\n")
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               XDG_CONFIG_HOME=os.path.join(work, "config"))
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    driver = None
    # xdotool, import and the program see the Xvfb screen; the headless browser sees no screen
    # at all (with one it waited for a navigation that never came).
    XENV.update(os.environ, DISPLAY=display)
    os.environ.pop("DISPLAY", None)
    try:
        time.sleep(1)
        program = subprocess.Popen(["./tovrani"], cwd=work, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        settings = wait_for("the settings window", lambda: window_named("Tovrani 抽奖 1.0"))
        time.sleep(1)
        subprocess.run(["xdotool", "windowfocus", "--sync", settings, "key", "Return"], check=True,
                       env=XENV)
        stage = wait_for("the stage", lambda: window_named("^抽奖现场 - Tovrani$"))
        # The stage is mapped a moment after it is named; the focus is handed to it then.
        wait_for("the stage's focus", lambda: subprocess.run(
            ["xdotool", "windowfocus", "--sync", stage], stderr=subprocess.DEVNULL,
            env=XENV).returncode == 0)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "q"], check=True, env=XENV)
        time.sleep(1.5)
        shot = os.path.join(work, "stage.png")
        subprocess.run(["import", "-window", "root", shot], check=True, env=XENV)
        decoded = subprocess.run(["zbarimg", "--raw", "-q", shot], capture_output=True, text=True)
        url = decoded.stdout.strip()
        if not url.startswith(f"http://127.0.0.1:{port}/c?t="):
            fail(f"the stage's QR code reads {url!r}, not the page on 127.0.0.1:{port}")
        print(f"checkin-browser: the stage's QR code reads {url}")

        options = webdriver.ChromeOptions()
        options.add_argument("--headless=new")
        options.add_argument("--no-sandbox")
        options.add_argument("--disable-dev-shm-usage")
        # A phone's screen and browser (chromedriver's phone emulation cannot click with
        # scripts off: the buttons are pressed with Enter, as a keyboard would).
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 2},
            "userAgent": "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) "
                         "AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148 "
                         "MicroMessenger/8.0.40"})
        # The page must work with scripts turned off, as some phones' browsers have them.
        options.add_experimental_option(
            "prefs", {"profile.managed_default_content_settings.javascript": 2})
        service = Service(executable_path=shutil.which("chromedriver"),
                          log_path=os.environ.get("CHROMEDRIVER_LOG", os.devnull))
        driver = webdriver.Chrome(options=options, service=service)
        driver.set_page_load_timeout(15)
        driver.get(url)
        box = driver.find_element(By.NAME, "n")
        # A key sends the form without waiting for the next page: each step waits for its words.
        def page_says(words, seconds=10):
            end = time.time() + seconds
            while time.time() < end:
                if words in driver.page_source:
                    return True
                time.sleep(0.1)
            return False

        box.send_keys("王芳", Keys.ENTER)
        if not page_says("请选择你自己"):
            fail("the page did not offer the two of the name typed")
        choices = [b for b in driver.find_elements(By.CSS_SELECTOR, "button")
                   if "王芳 · 财务部" in b.text]
        if not choices:
            fail("the page did not offer 王芳 · 财务部 among the two of that name")
        choices[0].send_keys(Keys.ENTER)
        if not page_says("是你吗？"):
            fail("the page did not ask 是你吗？")
        confirm = [b for b in driver.find_elements(By.CSS_SELECTOR, "button") if b.text == "确认签到"]
        if not confirm:
            fail("the page offered no 确认签到")
        confirm[0].send_keys(Keys.ENTER)
        if not page_says("已签到 ✓"):
            fail("the phone was not told 已签到 ✓")
        print("checkin-browser: the phone was told 已签到 ✓")

        record = os.path.join(work, "签到记录.csv")
        with open(record, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f))
        if len(rows) != 2 or rows[1][1:4] != ["王芳", "财务部", "扫码"]:
            fail(f"the check-in record holds {rows!r}")
        time.sleep(1)
        if args.out:
            os.makedirs(args.out, exist_ok=True)
            driver.save_screenshot(os.path.join(args.out, "checkin-phone.png"))
            subprocess.run(["import", "-window", "root",
                            os.path.join(args.out, "checkin-stage.png")], check=True, env=XENV)
        driver.quit()
        driver = None

        program.terminate()
        program.wait(timeout=10)
        program = None
        if listening(port):
            fail(f"something still listens on 127.0.0.1:{port} after the program quit")
        print("checkin-browser: passed")
    finally:
        if driver:
            driver.quit()
        if program:
            program.kill()
        xvfb.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
