#!/usr/bin/env python3
"""The hall's checker reads a 参与范围 as the program does.

verify_draw_eligibility_test.py checker

The cases are those of the program's own table (tests/core/PrizePlanTest.cpp,
TheRuleMatchesRemarksAsATable); a case added there belongs here too.
"""

import importlib.util
import sys

CASES = [
    ("技术部", "", True),
    ("", "", True),
    ("技术部", "   ", True),
    ("技术部", "技术部 市场部", True),
    ("市场部", "技术部 市场部", True),
    ("财务部", "技术部 市场部", False),
    ("", "技术部", False),
    ("北京技术部二组", "技术部", True),
    ("技术", "技术部", False),
    ("总经办", "-总经办", False),
    ("总经办秘书", "-总经办", False),
    ("技术部", "-总经办", True),
    ("", "-总经办", True),
    ("技术部", "技术部 -实习", True),
    ("技术部实习", "技术部 -实习", False),
    ("市场部实习", "技术部 -实习", False),
    ("市场部", "技术部 -实习", False),
    ("总经办", "-总经办 -董事会", False),
    ("董事会", "-总经办 -董事会", False),
    ("技术部", "-总经办 -董事会", True),
    ("技术部", "技术部\u3000市场部", True),
    ("市场部", "技术部\u3000市场部", True),
    ("技术部", "技术部\u3000\u3000 市场部", True),
    ("总经办", "\uFF0D总经办", False),
    ("技术部", "\uFF0D总经办", True),
    ("技术部", "技术部\t市场部", True),
    ("市场部实习", "市场部 \uFF0D实习", False),
    ("Boss Office", "\uFF0Dboss", False),
    ("IT Dept", "it", True),
    ("it dept", "IT", True),
    ("HR", "-hr", False),
    ("Ｉｔ", "it", False),
    ("技术部", "-", True),
    ("技术部", "- 技术部", True),
    ("Sales-1", "sales-1", True),
    # Beyond the program's table: only ASCII letters fold, and "--x" keeps out "-x".
    ("ÄRZTE", "ärzte", False),
    ("a-x", "--x", False),
    ("ax", "--x", True),
]


def main(checker):
    spec = importlib.util.spec_from_file_location("verify_draw", checker)
    verify = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(verify)
    failed = 0
    for remark, rule, expected in CASES:
        got = verify.eligible(remark, verify.split_eligibility(rule))
        if got != expected:
            print(f"FAILED: remark {remark!r}, rule {rule!r}: {got}, expected {expected}")
            failed += 1
    print(f"{len(CASES) - failed} of {len(CASES)} cases agree")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
