#!/usr/bin/env python3
"""A guest's whole check-in from outside the server's process, over 127.0.0.1 only.

checkin_from_host.py --serve PROGRAM --list LIST [--wine WINE]

Runs PROGRAM (tests/tools/checkin_serve.cpp; with --wine, the Windows build under Wine, so
the request crosses from the host into Windows' sockets as a phone's would), reads the
address it prints, and checks in the list's 李四 as a phone does: the QR code's page, the
name, 确认签到, then 已签到. A check-in that skips the "是你吗？" step is refused, and so is a
second name from the phone that checked in. From 127.0.0.2, as a phone on the venue's Wi-Fi
would be (127.0.0.1 is the computer's own and free of the rule), 王五 checks in, and then
another phone of that address is refused; and new phones from 127.0.0.3 are given three in
each window of the code. An unknown path
must get 404, a wrong token the expired page, and the record must hold that one check-in once. Every request has a time limit, and the
program is ended when the check is over.
"""

import argparse
import csv
import html
import http.client
import io
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

GUEST = "李四"
WIFI_GUEST = "王五"
STARTUP_SECONDS = 180  # a first start of Wine makes its prefix
REQUEST_SECONDS = 15
SERVE_SECONDS = 300  # the program's own limit, should this script die midway
RECORD_NAME = "签到记录.csv"


class CheckFailed(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise CheckFailed(what)
    print(f"checkin_from_host: ok: {what}")


def windows_path(path):
    """The host's path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def request(port, method, target, body=None, cookie=None, source="127.0.0.1"):
    """One request on its own connection to 127.0.0.1 from `source` (a loopback address);
    (status, headers, text)."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=REQUEST_SECONDS,
                                            source_address=(source, 0))
    try:
        headers = {"Connection": "close"}
        if cookie:
            headers["Cookie"] = cookie
        data = None
        if body is not None:
            data = urllib.parse.urlencode(body).encode("utf-8")
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        connection.request(method, target, body=data, headers=headers)
        answer = connection.getresponse()
        text = answer.read().decode("utf-8", errors="replace")
        return answer.status, answer, text
    finally:
        connection.close()


def hidden(text, name):
    """The value of the form's hidden field `name`, or None."""
    found = re.search(r'<input type="hidden" name="%s" value="([^"]*)">' % re.escape(name), text)
    return html.unescape(found.group(1)) if found else None


def read_url(process):
    """The first line the program prints, within STARTUP_SECONDS."""
    lines = queue.Queue()

    def pump():
        for line in process.stdout:
            lines.put(line)
        lines.put(None)

    threading.Thread(target=pump, daemon=True).start()
    try:
        line = lines.get(timeout=STARTUP_SECONDS)
    except queue.Empty:
        raise CheckFailed(f"the program printed no address within {STARTUP_SECONDS} s")
    if line is None:
        raise CheckFailed("the program ended without printing its address")
    line = line.decode("utf-8", errors="replace").strip()
    if not line.startswith("url "):
        raise CheckFailed(f"the program did not start its server: {line}")
    return line[len("url "):]


def check_in(url):
    address = urllib.parse.urlsplit(url)
    # Everything goes to the loopback address, whatever the program might print.
    expect(address.hostname == "127.0.0.1" and address.port, f"the server listens on 127.0.0.1 ({url})")
    port = address.port
    page = address.path + "?" + address.query

    status, answer, text = request(port, "GET", page)
    cookie = (answer.getheader("Set-Cookie") or "").split(";")[0]
    ticket = hidden(text, "f")
    expect(status == 200 and cookie.startswith("tovrani_phone=") and ticket,
           "the QR code's page gives the name box, its ticket and the phone's cookie")

    status, _, text = request(port, "POST", "/c", {"f": ticket, "n": GUEST}, cookie)
    entrant = hidden(text, "p")
    confirmation = hidden(text, "c")
    expect(status == 200 and "是你吗？" in text and GUEST in text and entrant is not None
           and confirmation, "the name typed finds its one entrant and asks 是你吗？")

    confirm = {"f": ticket, "n": GUEST, "p": entrant, "ok": "1"}
    status, _, text = request(port, "POST", "/c", confirm, cookie)
    expect(status == 403 and "是你吗？" in text and "已签到 ✓" not in text,
           "a check-in that skips 是你吗？ is refused")

    status, _, text = request(port, "POST", "/c", dict(confirm, c=confirmation), cookie)
    expect(status == 200 and "已签到 ✓" in text, "确认签到 answers 已签到 ✓")

    status, _, text = request(port, "GET", page, cookie=cookie)
    expect(status == 200 and "你已签到过 ✓" in text, "the phone that checked in sees it again")

    status, _, text = request(port, "POST", "/c", {"f": ticket, "n": "张三"}, cookie)
    expect(status == 403 and f"这部手机已为 {GUEST} 签到；请本人用自己的手机签到" in text,
           "a second name from the same phone is refused")

    # A phone on the hall's network: its address checks in one person.
    status, answer, text = request(port, "GET", page, source="127.0.0.2")
    wifi_cookie = (answer.getheader("Set-Cookie") or "").split(";")[0]
    form = {"f": hidden(text, "f"), "n": WIFI_GUEST}
    status, _, text = request(port, "POST", "/c", form, wifi_cookie, source="127.0.0.2")
    form.update(p=hidden(text, "p") or "", ok="1", c=hidden(text, "c") or "")
    status, _, text = request(port, "POST", "/c", form, wifi_cookie, source="127.0.0.2")
    expect(status == 200 and "已签到 ✓" in text, f"{WIFI_GUEST} checks in from 127.0.0.2")
    status, answer, text = request(port, "GET", page, source="127.0.0.2")
    expect(status == 403 and f"这部手机已为 {WIFI_GUEST} 签到；请本人用自己的手机签到" in text
           and not answer.getheader("Set-Cookie"),
           "another phone of that address is refused")

    # Three new phones an address in each 30-second window of the code: of seven, some are
    # refused even when a new window begins among them.
    statuses = [request(port, "GET", page, source="127.0.0.3")[0] for _ in range(7)]
    expect(statuses[:3] == [200, 200, 200] and 429 in statuses and statuses.count(200) <= 6,
           f"new phones of one address are bounded ({statuses})")

    status, _, text = request(port, "GET", "/elsewhere")
    expect(status == 404, "an unknown path gets 404")

    status, _, text = request(port, "GET", "/c?t=0123456789abcdef")
    expect(status == 403 and "二维码已过期" in text, "a wrong token gets the expired page")


def check_record(folder):
    path = os.path.join(folder, RECORD_NAME)
    expect(os.path.isfile(path), f"the record {RECORD_NAME} is written")
    with open(path, "rb") as record:
        data = record.read()
    expect(data.startswith(b"\xef\xbb\xbf"), "the record is UTF-8 with its byte-order mark")
    rows = list(csv.reader(io.StringIO(data.decode("utf-8-sig"), newline="")))
    expect(rows[:1] == [["时间", "名字", "备注", "方式", "手机标识"]], "the record has its header")
    body = rows[1:]
    expect(len(body) == 2 and [row[1] for row in body] == [GUEST, WIFI_GUEST]
           and all(row[3] == "扫码" and row[4] for row in body),
           f"the record holds one row each for {GUEST} and {WIFI_GUEST}: 扫码, the phone's hash")
    expect(b"127.0.0" not in data, "the record holds no address")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--serve", required=True, help="the checkin_serve program")
    parser.add_argument("--list", required=True, help="the list file the check-in is over")
    parser.add_argument("--wine", help="run the program under this Wine")
    options = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="tovrani-checkin-host-")
    if options.wine:
        command = [options.wine, options.serve, windows_path(options.list), windows_path(folder)]
    else:
        command = [options.serve, options.list, folder]
    command.append(str(SERVE_SECONDS))
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    failure = None
    try:
        check_in(read_url(process))
    except (CheckFailed, OSError, http.client.HTTPException) as e:
        failure = e
    finally:
        # A closed standard input ends the program; the limit is for one that hangs.
        process.stdin.close()
        try:
            status = process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            status = None
    try:
        if failure is None:
            expect(status == 0, "the program stops when its input closes")
            check_record(folder)
    except (CheckFailed, OSError, csv.Error, UnicodeDecodeError) as e:
        failure = e
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if failure is not None:
        print(f"checkin_from_host: FAILED: {failure}", file=sys.stderr)
        return 1
    print("checkin_from_host: a whole check-in from the host passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
