#!/usr/bin/env python3
"""复核 Tovrani 的公证抽奖：verify-draw.py 公证文件夹 [中奖记录.csv]

Recomputes a sealed evening from the files of its folder 公证 alone, with Python's standard
library, so that anyone can check the draw without the program that made it: the
fingerprints and the seed's commitment in 封存.txt against the files, every event of
公证记录.txt from the snapshot, the plan, the hall's numbers and the revealed seed, that the
events keep the plan's order and places, and, when given, every winner's and void's row of
the winners record. docs/verify.md explains the
arithmetic; this file is one reading of it.

Exit status: 0 when everything agrees, 1 at the first difference, 2 when a file cannot be
read or is not what the program writes.
"""

import csv
import hashlib
import hmac
import io
import os
import sys

VERSION = "tovrani-draw-1"
SEAL_KEYS = ["版本", "时间", "人数", "名单指纹", "奖项指纹", "种子承诺"]
ASCII_UPPER_TO_LOWER = {c: c + 32 for c in range(ord("A"), ord("Z") + 1)}


class Difference(Exception):
    """What the check found different; exit status 1."""


class Unreadable(Exception):
    """A file that cannot be read or is not the program's; exit status 2."""


def read_bytes(path, optional=False):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        if optional:
            return None
        raise Unreadable(f"找不到文件“{path}”。")
    except IsADirectoryError:
        raise Unreadable(f"“{path}”是文件夹，不是文件。")
    except OSError as error:
        raise Unreadable(f"无法读取文件“{path}”：{error.strerror or error}。")


def text_of(data):
    # Bytes that are no UTF-8 stay themselves (as the program compares bytes), so nothing
    # fails here and a wrong byte shows as a wrong fingerprint.
    return data.decode("utf-8", errors="surrogateescape")


def sha256_hex(data):
    return hashlib.sha256(data).hexdigest()


def is_lower_hex(text, digits):
    return len(text) == digits and all(c in "0123456789abcdef" for c in text)


def whole_lines(text, name):
    if text == "":
        return []
    if not text.endswith("\n"):
        raise Unreadable(f"{name} 的最后一行没有换行符，文件不完整。")
    return text[:-1].split("\n")


def read_seal(folder):
    name = "封存.txt"
    text = text_of(read_bytes(os.path.join(folder, name)))
    if text.startswith("\ufeff"):
        text = text[1:]
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if len(lines) != len(SEAL_KEYS):
        raise Unreadable(f"{name} 应有 {len(SEAL_KEYS)} 行，实际有 {len(lines)} 行。")
    seal = {}
    for number, (line, key) in enumerate(zip(lines, SEAL_KEYS), start=1):
        line = line[:-1] if line.endswith("\r") else line
        if not line.startswith(key + "="):
            raise Unreadable(f"{name} 第 {number} 行应以“{key}=”开头。")
        seal[key] = line[len(key) + 1:]
    if seal["版本"] != VERSION:
        raise Unreadable(f"{name} 的版本是“{seal['版本']}”，本工具只复核 {VERSION}。")
    if not seal["人数"].isascii() or not seal["人数"].isdigit():
        raise Unreadable(f"{name} 中的人数“{seal['人数']}”不是数字。")
    for key in ("名单指纹", "奖项指纹", "种子承诺"):
        if not is_lower_hex(seal[key], 64):
            raise Unreadable(f"{name} 中的{key}不是 64 位小写十六进制数。")
    return seal


def split_eligibility(rule):
    """The 参与范围 as the program reads it: words at ASCII spaces, TABs and U+3000; a word
    starting with '-' or '－' keeps out the rest of the word; a lone sign is no word."""
    plain, excluded = [], []
    for word in rule.replace("\u3000", " ").replace("\t", " ").split(" "):
        if word == "":
            continue
        if word[0] in "-－":
            if len(word) > 1:
                excluded.append(word[1:].translate(ASCII_UPPER_TO_LOWER))
        else:
            plain.append(word.translate(ASCII_UPPER_TO_LOWER))
    return plain, excluded


def eligible(remark, rule):
    plain, excluded = rule
    folded = remark.translate(ASCII_UPPER_TO_LOWER)
    if any(word in folded for word in excluded):
        return False
    return not plain or any(word in folded for word in plain)


class EventWords:
    def __init__(self, key, event):
        self.key, self.event, self.block, self.words = key, event, 0, []

    def next(self):
        if not self.words:
            message = f"event {self.event} block {self.block}".encode("ascii")
            digest = hmac.new(self.key, message, hashlib.sha256).digest()
            self.words = [int.from_bytes(digest[i:i + 4], "big") for i in range(0, 32, 4)]
            self.block += 1
        return self.words.pop(0)


def pick_below(words, m):
    limit = 2**32 - (2**32 % m)
    while True:
        u = words.next()
        if u < limit:
            return u % m


def pick_for_event(key, event, candidates, count):
    words = EventWords(key, event)
    candidates = list(candidates)
    picks = []
    for _ in range(min(count, len(candidates))):
        picks.append(candidates.pop(pick_below(words, len(candidates))))
    return picks


def one_line(text, splitters):
    for c in "\r\n" + splitters:
        text = text.replace(c, " ")
    return text


def person(entrants, line):
    name, remark = entrants[line]
    return f"{name}（{remark}）" if remark else name


def check_order(prizes, prize, count, entrants, out, standing, what):
    """The plan's order: an event for a prize only when every prize before it is full (its
    winners less voids fill its places) or has nobody left whom its rule lets in; never a
    prize outside the plan, nor more winners than its places."""
    names = [name for name, _, _ in prizes]
    if prize not in names:
        raise Difference(f"{what}：“{prize}”不在奖项计划.txt 中，封存的一场只抽计划中的奖项。")
    for name, places, rule in prizes:
        held = sum(1 for _, won in standing if won == name)
        if name == prize:
            if held + count > places:
                raise Difference(f"{what}：{prize}只有 {places} 个名额，已有 {held} 位中奖者，"
                                 f"这次又抽了 {count} 位。")
            return
        if held >= places:
            continue
        left = sum(1 for i, (_, remark) in enumerate(entrants)
                   if not out[i] and eligible(remark, rule))
        if left > 0:
            raise Difference(f"{what}不合奖项顺序：按奖项计划.txt，此时应先抽{name}"
                             f"（还有 {places - held} 个名额、{left} 位候选人）。")


def check_folder(folder):
    seal = read_seal(folder)
    snapshot = read_bytes(os.path.join(folder, "名单快照.txt"))
    plan = read_bytes(os.path.join(folder, "奖项计划.txt"))
    if sha256_hex(snapshot) != seal["名单指纹"]:
        raise Difference("名单快照.txt 的指纹与 封存.txt 中的名单指纹不符：名单在封存后被改动过。")
    if sha256_hex(plan) != seal["奖项指纹"]:
        raise Difference("奖项计划.txt 的指纹与 封存.txt 中的奖项指纹不符：奖项计划在封存后被改动过。")

    entrants = []
    for number, line in enumerate(whole_lines(text_of(snapshot), "名单快照.txt"), start=1):
        fields = line.split("\t")
        if len(fields) != 2:
            raise Unreadable(f"名单快照.txt 第 {number} 行应是“名字<TAB>备注”。")
        entrants.append((fields[0], fields[1]))
    if len(entrants) != int(seal["人数"]):
        raise Difference(f"封存.txt 写的是 {seal['人数']} 人，名单快照.txt 有 {len(entrants)} 行。")

    rules = {}
    prizes = []  # (name, places, rule) in the plan's order, which is the order of the draw
    for number, line in enumerate(whole_lines(text_of(plan), "奖项计划.txt"), start=1):
        fields = line.split("|")
        if len(fields) != 4 or fields[0] == "" or not all(
                f.isascii() and f.isdigit() for f in fields[1:3]):
            raise Unreadable(f"奖项计划.txt 第 {number} 行应是“名称|名额|每次抽取|参与范围”。")
        if fields[0] not in rules:  # the first of a name, as the program takes it
            rules[fields[0]] = fields[3]
            prizes.append((fields[0], int(fields[1]), split_eligibility(fields[3])))

    seed_data = read_bytes(os.path.join(folder, "种子.txt"), optional=True)
    if seed_data is None:
        raise Unreadable("没有 种子.txt：种子还没有公布，抽奖结束、公布种子之后才能复核。")
    seed_hex = text_of(seed_data).strip()
    if not is_lower_hex(seed_hex, 64):
        raise Unreadable("种子.txt 应是 64 位小写十六进制数。")
    seed = bytes.fromhex(seed_hex)
    if sha256_hex(seed) != seal["种子承诺"]:
        raise Difference("种子.txt 中的种子与 封存.txt 中的种子承诺不符：公布的不是封存时的那个种子。")

    numbers_text = text_of(read_bytes(os.path.join(folder, "现场数字.txt")))
    if not numbers_text.endswith("\n"):
        raise Unreadable("现场数字.txt 的最后没有换行符，文件不完整。")
    numbers = numbers_text[:-1]
    if not all(c in "0123456789 " for c in numbers) or numbers != " ".join(numbers.split()) or \
            numbers == "":
        raise Unreadable("现场数字.txt 应是用单个空格隔开的数字。")

    key_message = f"{VERSION}\n{seal['名单指纹']}\n{seal['奖项指纹']}\n{numbers}".encode(
        "utf-8", errors="surrogateescape")
    key = hmac.new(seed, key_message, hashlib.sha256).digest()

    log = text_of(read_bytes(os.path.join(folder, "公证记录.txt"), optional=True) or b"")
    notes = []
    if log and not log.endswith("\n"):
        # The program writes a line whole before the names show; a line without its end was
        # cut by a stop of the program and was never shown.
        log = log[:log.rfind("\n") + 1]
        notes.append("公证记录.txt 的最后一行没有写完（程序在写入时中断，这一行的结果没有公布），已略过。")

    out = [False] * len(entrants)
    standing = []  # (line, prize) of the winners, in order
    expected = []  # per log line: list of (kind, prize, line, event)
    events = 0
    for number, line in enumerate(whole_lines(log, "公证记录.txt"), start=1):
        where = f"公证记录.txt 第 {number} 行"
        fields = line.split("|")
        if len(fields) == 5 and fields[0] == "抽取":
            n_text, prize, m_text, picks_text = fields[1:]
            if not (n_text.isascii() and n_text.isdigit() and m_text.isascii() and m_text.isdigit()):
                raise Unreadable(f"{where}的格式不对。")
            n, m = int(n_text), int(m_text)
            if n != events + 1:
                raise Difference(f"{where}是第 {n} 次抽取，按顺序应是第 {events + 1} 次。")
            logged = []
            for item in picks_text.split(","):
                if not (item.isascii() and item.isdigit()) or not 1 <= int(item) <= len(entrants):
                    raise Unreadable(f"{where}中的行号“{item}”不在名单快照的 1 到 {len(entrants)} 之间。")
                logged.append(int(item) - 1)
            if prizes:
                check_order(prizes, prize, len(logged), entrants, out, standing,
                            f"第 {n} 次抽取（{prize}，{where}）")
            rule = split_eligibility(rules.get(prize, ""))
            candidates = [i for i, (_, remark) in enumerate(entrants)
                          if not out[i] and eligible(remark, rule)]
            if len(candidates) != m:
                raise Difference(f"第 {n} 次抽取（{prize}，{where}）：按名单和奖项计划应有 "
                                 f"{len(candidates)} 位候选人，公证记录写的是 {m} 位。")
            picks = pick_for_event(key, n, candidates, len(logged))
            if picks != logged:
                should = "、".join(f"第 {p + 1} 行 {person(entrants, p)}" for p in picks)
                was = "、".join(f"第 {p + 1} 行" for p in logged)
                raise Difference(f"第 {n} 次抽取（{prize}，{where}）：按种子和现场数字应抽中"
                                 f"{should}，公证记录写的是{was}。")
            for p in picks:
                out[p] = True
                standing.append((p, prize))
            expected.append([("中奖", prize, p, n) for p in picks])
            events = n
        elif len(fields) == 3 and fields[0] == "作废":
            prize, item = fields[1], fields[2]
            if not (item.isascii() and item.isdigit()) or (int(item) - 1, prize) not in standing:
                raise Difference(f"{where}作废了第 {item} 行，但这一行不是{prize}的中奖者。")
            standing.remove((int(item) - 1, prize))
            expected.append([("作废", prize, int(item) - 1, events)])
        else:
            raise Unreadable(f"{where}不是“抽取|…”或“作废|…”。")
    return entrants, expected, events, len(standing), notes


def decode_record(data):
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        # Saved again by Excel or WPS on Chinese Windows: GBK, line by line (rows added later
        # are UTF-8 again).
        lines = []
        for line in data.splitlines(keepends=True):
            try:
                lines.append(line.decode("utf-8"))
            except UnicodeDecodeError:
                lines.append(line.decode("gbk", errors="replace"))
        return "".join(lines)


def unguarded(field):
    # The program puts a ' before a field a spreadsheet would run as a formula.
    rest = field[1:].lstrip("'")
    if len(field) > 1 and field[0] == "'" and rest and rest[0] in "=+-@\t\r":
        return field[1:]
    return field


def check_record(path, entrants, expected):
    rows = [row for row in csv.reader(io.StringIO(decode_record(read_bytes(path)), newline=""))]
    numbered = [(number, row) for number, row in enumerate(rows, start=1) if row]
    if numbered and numbered[0][1][0] and not any(c.isdigit() for c in numbered[0][1][0]):
        numbered = numbered[1:]  # the header
    name = os.path.basename(path)
    at = 0
    for group in expected:
        taken = numbered[at:at + len(group)]
        at += len(group)
        if len(taken) < len(group):
            kind, prize, line, event = group[len(taken)]
            what = f"{prize}的作废" if kind == "作废" else f"第 {event} 次抽取的{prize}中奖者"
            raise Difference(f"{name} 少了一行：{what} {person(entrants, line)} 不在记录中。")
        wanted = [(kind, one_line(prize, "|\t"), entrants[line]) for kind, prize, line, _ in group]
        for number, row in taken:
            fields = [unguarded(f) for f in row] + [""] * 6
            kind = "作废" if fields[5].startswith("作废") else "中奖"
            found = (kind, one_line(fields[1], "|\t"),
                     (one_line(fields[2], "\t"), one_line(fields[3], "\t")))
            if found in wanted:
                wanted.remove(found)
                continue
            kind0, prize0, line0, event0 = group[0]
            what = "作废" if kind0 == "作废" else f"第 {event0} 次抽取（{prize0}）"
            shown = "、".join(f"{person(entrants, line)}" for _, _, line, _ in group)
            remark = f"（{found[2][1]}）" if found[2][1] else ""
            raise Difference(f"{name} 第 {number} 行不符：公证记录中{what}的是 {shown}，"
                             f"这一行是 {found[2][0]}{remark}，{fields[1]}"
                             f"{'，作废' if kind == '作废' else ''}。")
    if at < len(numbered):
        number, row = numbered[at]
        raise Difference(f"{name} 第 {number} 行（{'，'.join(row[1:4])}）在公证记录中没有对应的抽取。")


def main(argv):
    try:
        sys.stdout.reconfigure(errors="replace")
    except AttributeError:
        pass
    if len(argv) not in (2, 3):
        print("用法：verify-draw.py 公证文件夹 [中奖记录.csv]", file=sys.stderr)
        return 2
    folder = argv[1]
    try:
        if not os.path.isdir(folder):
            raise Unreadable(f"“{folder}”不是文件夹。")
        entrants, expected, events, winners, notes = check_folder(folder)
        for note in notes:
            print(note)
        if len(argv) == 3:
            check_record(argv[2], entrants, expected)
    except Difference as difference:
        print(f"复核未通过：{difference}")
        return 1
    except Unreadable as unreadable:
        print(f"无法复核：{unreadable}")
        return 2
    except Exception as error:  # anything else in a file this tool did not foresee
        print(f"无法复核：{error}。")
        return 2
    print(f"复核通过：{events} 次抽取，{winners} 位中奖者")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
