#!/usr/bin/env python3
"""One case of the hall's checker (tools/verify-draw.py) on tests/data/verify.

verify_draw_test.py checker fixture case

Copies the fixture (a folder 公证 and its 中奖记录.csv) to a temporary folder, changes one
thing as the case says, runs the checker on the copy and checks its exit status and that its
message names what was changed.
"""

import os
import shutil
import subprocess
import sys
import tempfile


def replace_in(path, old, new):
    with open(path, "rb") as f:
        data = f.read()
    assert old.encode() in data, f"{old} not in {path}"
    with open(path, "wb") as f:
        f.write(data.replace(old.encode(), new.encode(), 1))


def save_as_gbk(path):
    # As Excel or WPS save the record again on Chinese Windows: GBK, no byte-order mark.
    with open(path, "rb") as f:
        text = f.read().decode("utf-8-sig")
    with open(path, "wb") as f:
        f.write(text.encode("gbk"))


# case: (change to the copy, expected exit status, words the message must hold)
CASES = {
    "passes": (lambda d: None, 0, "复核通过：3 次抽取，5 位中奖者"),
    "record-saved-as-gbk": (lambda d: save_as_gbk(os.path.join(d, "中奖记录.csv")), 0,
                            "复核通过：3 次抽取，5 位中奖者"),
    "changed-name-in-snapshot": (
        lambda d: replace_in(os.path.join(d, "公证", "名单快照.txt"), "王芳", "王方"),
        1, "名单快照.txt"),
    "edited-record-row": (
        lambda d: replace_in(os.path.join(d, "中奖记录.csv"), "陈静,财务部", "陈晶,财务部"),
        1, "中奖记录.csv 第 4 行"),
    "void-row-missing": (
        lambda d: replace_in(os.path.join(d, "中奖记录.csv"),
                             "2026-12-15 20:01:03,三等奖,吴婷,,名单.txt,作废：未到场\r\n", ""),
        1, "中奖记录.csv 第 5 行"),
    "wrong-seed": (
        lambda d: replace_in(os.path.join(d, "公证", "种子.txt"), "1e1f\n", "1f1e\n"),
        1, "种子承诺"),
    "pick-changed-in-log": (
        lambda d: replace_in(os.path.join(d, "公证", "公证记录.txt"), "|9,3\n", "|9,1\n"),
        1, "第 3 次抽取"),
    "numbers-changed": (
        lambda d: replace_in(os.path.join(d, "公证", "现场数字.txt"), "42", "43"),
        1, "第 1 次抽取"),
    "seal-unreadable": (
        lambda d: open(os.path.join(d, "公证", "封存.txt"), "wb").write(b"\xff\xfe\x00garbage"),
        2, "封存.txt"),
}


def main(checker, fixture, case):
    change, status, words = CASES[case]
    with tempfile.TemporaryDirectory() as temp:
        copy = os.path.join(temp, "verify")
        shutil.copytree(fixture, copy)
        change(copy)
        run = subprocess.run(
            [sys.executable, checker, os.path.join(copy, "公证"), os.path.join(copy, "中奖记录.csv")],
            capture_output=True, encoding="utf-8", errors="replace")
    output = run.stdout + run.stderr
    print(output, end="")
    if run.returncode != status:
        print(f"FAILED: exit status {run.returncode}, expected {status}")
        return 1
    if words not in output or "Traceback" in output:
        print(f"FAILED: the message does not say “{words}”")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
