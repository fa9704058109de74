// Names for the stage's benchmarks: common Chinese surnames (a few compound ones), the
// characters most often seen in given names, and departments for remarks, picked by the
// draw's own random source so every run makes the same list.
#pragma once

#include <cstddef>

#include "core/DrawEngine.h"

namespace tovrani::bench {

// Common surnames (a few compound ones) and the characters most often seen in given names.
const char* const kSurnames[] = {
    "王", "李", "张", "刘", "陈", "杨", "黄",   "赵",   "吴",   "周",  "徐", "孙", "马", "朱", "胡",
    "郭", "何", "高", "林", "罗", "郑", "梁",   "谢",   "宋",   "唐",  "许", "韩", "冯", "邓", "曹",
    "彭", "曾", "肖", "田", "董", "袁", "潘",   "于",   "蒋",   "蔡",  "余", "杜", "叶", "程", "苏",
    "魏", "吕", "丁", "任", "沈", "姚", "卢",   "姜",   "崔",   "钟",  "谭", "陆", "汪", "范", "金",
    "石", "廖", "贾", "夏", "韦", "方", "白",   "邹",   "孟",   "熊",  "秦", "邱", "江", "尹", "薛",
    "段", "雷", "侯", "龙", "史", "陶", "黎",   "贺",   "顾",   "毛",  "郝", "龚", "邵", "万", "钱",
    "严", "武", "戴", "莫", "孔", "汤", "欧阳", "司马", "上官", "诸葛"};
const char* const kGiven[] = {
    "伟", "芳", "娜", "秀", "英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
    "娟", "涛", "明", "超", "兰", "霞", "平", "刚", "桂", "华", "玉", "萍", "红", "建", "文",
    "辉", "力", "鹏", "飞", "斌", "宇", "浩", "凯", "健", "俊", "帆", "帅", "旭", "宁", "龙",
    "林", "欣", "晨", "阳", "佳", "琳", "雪", "梅", "婷", "慧", "倩", "颖", "怡", "嘉", "子",
    "涵", "轩", "博", "睿", "思", "雨", "泽", "昊", "然", "天", "翔", "瑞", "志", "诚", "毅",
    "鑫", "淑", "春", "晓", "丹", "亮", "峰", "海", "波", "云", "燕", "琴", "蓉", "薇", "鸿"};
const char* const kDepartments[] = {"研发部",   "市场部",   "财务部", "人事部", "销售一部",
                                    "销售二部", "客服中心", "行政部", "质量部", "采购部"};

template <typename T, std::size_t N>
const T& Pick(RandomSource& random, const T (&list)[N]) {
  return list[random.Next(N)];
}

}  // namespace tovrani::bench
