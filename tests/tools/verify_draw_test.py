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


def append_to(path, text):
    with open(path, "ab") as f:
        f.write(text.encode())


def draw_out_of_order(d):
    # 一等奖 drawn while 三等奖 still has a place (a void) and candidates for it; the picks
    # themselves follow from the seed.
    replace_in(os.path.join(d, "公证", "公证记录.txt"), "抽取|2|三等奖|3|2\n抽取|3|一等奖|3|9,3\n",
               "抽取|2|一等奖|3|1,9\n")


def void_of_an_earlier_prize(d):
    # After 一等奖's first winner a 三等奖 winner is voided: 三等奖's replacement comes
    # next, then 一等奖 goes on.
    replace_in(os.path.join(d, "公证", "公证记录.txt"), "抽取|3|一等奖|3|9,3\n",
               "抽取|3|一等奖|3|9\n作废|三等奖|4\n抽取|4|三等奖|2|7\n抽取|5|一等奖|2|3\n")
    replace_in(os.path.join(d, "中奖记录.csv"), "2026-12-15 20:01:06,一等奖,李娜,技术部,名单.txt,\r\n",
               "2026-12-15 20:01:06,三等奖,刘刚强,行政部,名单.txt,作废：未到场\r\n"
               "2026-12-15 20:01:07,三等奖,赵磊,市场部,名单.txt,\r\n"
               "2026-12-15 20:01:08,一等奖,李娜,技术部,名单.txt,\r\n")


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
    "out-of-order": (draw_out_of_order, 1, "第 2 次抽取（一等奖，公证记录.txt 第 3 行）不合奖项顺序"
                     "：按奖项计划.txt，此时应先抽三等奖（还有 1 个名额、3 位候选人）"),
    "void-of-an-earlier-prize": (void_of_an_earlier_prize, 0, "复核通过：5 次抽取，5 位中奖者"),
    "more-winners-than-places": (
        lambda d: replace_in(os.path.join(d, "公证", "公证记录.txt"), "|4,10,5\n", "|4,10,5,7\n"),
        1, "三等奖只有 3 个名额，已有 0 位中奖者，这次又抽了 4 位"),
    "prize-outside-the-plan": (
        lambda d: replace_in(os.path.join(d, "公证", "公证记录.txt"), "|一等奖|3|9,3\n", "|特别奖|3|9,3\n"),
        1, "第 3 次抽取（特别奖，公证记录.txt 第 4 行）：“特别奖”不在奖项计划.txt 中"),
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
