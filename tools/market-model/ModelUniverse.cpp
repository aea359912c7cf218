// The full-size universe: the boards and their code ranges, the generated names, the futures
// products and their listed months, and the traits the full-size walk gives each instrument.
#include "ModelUniverse.h"

#include "ModelInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace zuvo::model {

using namespace detail;

namespace {

constexpr int H(int hour, int minute = 0) { return hour * 60 + minute; }

// ---- Name parts ------------------------------------------------------------------------------------

// Places and mottos: the first half of a company name.
constexpr NamePart kPlaces[] = {
    {"华东", "HD"}, {"华北", "HB"}, {"华南", "HN"}, {"华西", "HX"}, {"华中", "HZ"}, {"东方", "DF"},
    {"南方", "NF"}, {"北方", "BF"}, {"西部", "XB"}, {"中原", "ZY"}, {"天元", "TY"}, {"金桥", "JQ"},
    {"海峡", "HX"}, {"云帆", "YF"}, {"明远", "MY"}, {"星河", "XH"}, {"新城", "XC"}, {"南岭", "NL"},
    {"西江", "XJ"}, {"北山", "BS"}, {"东海", "DH"}, {"金沙", "JS"}, {"天山", "TS"}, {"泰山", "TS"},
    {"黄河", "HH"}, {"珠江", "ZJ"}, {"湘江", "XJ"}, {"闽江", "MJ"}, {"松江", "SJ"}, {"汉江", "HJ"},
    {"浦江", "PJ"}, {"太湖", "TH"}, {"昆仑", "KL"}, {"江南", "JN"}, {"江北", "JB"}, {"岭南", "LN"},
    {"蜀山", "SS"}, {"楚天", "CT"}, {"吴越", "WY"}, {"齐鲁", "QL"}, {"燕山", "YS"}, {"秦岭", "QL"},
    {"巴山", "BS"}, {"桂林", "GL"}, {"青山", "QS"}, {"白云", "BY"}, {"红星", "HX"}, {"紫金", "ZJ"},
    {"蓝海", "LH"}, {"绿洲", "LZ"}, {"黄山", "HS"}, {"金山", "JS"}, {"银河", "YH"}, {"玉龙", "YL"},
    {"宝光", "BG"}, {"瑞丰", "RF"}, {"嘉华", "JH"}, {"安泰", "AT"}, {"宁远", "NY"}, {"光明", "GM"},
    {"晨光", "CG"}, {"旭日", "XR"}, {"阳光", "YG"}, {"丰华", "FH"}, {"富源", "FY"}, {"达通", "DT"},
    {"通达", "TD"}, {"航远", "HY"}, {"信达", "XD"}, {"德昌", "DC"}, {"汇通", "HT"}, {"联华", "LH"},
    {"合力", "HL"}, {"力源", "LY"}, {"湖光", "HG"}, {"林海", "LH"}, {"森源", "SY"}, {"松柏", "SB"},
    {"梅岭", "ML"}, {"兰亭", "LT"}, {"荣昌", "RC"}, {"振华", "ZH"}, {"兆丰", "ZF"}, {"万通", "WT"},
    {"千岛", "QD"}, {"百川", "BC"}, {"亿达", "YD"}, {"龙腾", "LT"}, {"凤凰", "FH"}, {"鹏程", "PC"},
    {"鹤山", "HS"}, {"鸿达", "HD"}, {"铭泰", "MT"}, {"钧达", "JD"}, {"东江", "DJ"}, {"南海", "NH"},
    {"西湖", "XH"}, {"北海", "BH"}, {"中山", "ZS"}, {"南山", "NS"}, {"东山", "DS"}, {"西山", "XS"},
    {"天河", "TH"}, {"金河", "JH"}, {"银山", "YS"}, {"宝山", "BS"}, {"湖南", "HN"}, {"湖北", "HB"},
    {"河北", "HB"}, {"山东", "SD"}, {"山西", "SX"}, {"广东", "GD"}, {"广西", "GX"}, {"江西", "JX"},
    {"浙江", "ZJ"}, {"福建", "FJ"}, {"安徽", "AH"}, {"四川", "SC"}, {"贵州", "GZ"}, {"云南", "YN"},
    {"陕西", "SX"}, {"甘肃", "GS"}, {"吉林", "JL"}, {"辽宁", "LN"}, {"海南", "HN"}, {"天津", "TJ"},
    {"上海", "SH"}, {"北京", "BJ"}, {"深南", "SN"}, {"广州", "GZ"}, {"杭州", "HZ"}, {"南京", "NJ"},
    {"苏州", "SZ"}, {"武汉", "WH"}, {"成都", "CD"}, {"西安", "XA"}, {"青岛", "QD"}, {"大连", "DL"},
    {"宁波", "NB"}, {"福州", "FZ"}, {"合肥", "HF"}, {"郑州", "ZZ"}, {"济南", "JN"}, {"沈阳", "SY"},
    {"昆明", "KM"}, {"南昌", "NC"}, {"贵阳", "GY"}, {"太原", "TY"}, {"兰州", "LZ"}, {"银川", "YC"},
    {"西宁", "XN"}, {"南宁", "NN"}, {"海口", "HK"}, {"珠海", "ZH"}, {"佛山", "FS"}, {"温州", "WZ"},
    {"无锡", "WX"}, {"常州", "CZ"}, {"徐州", "XZ"}, {"扬州", "YZ"}, {"绍兴", "SX"}, {"嘉兴", "JX"},
    {"湖州", "HZ"}, {"台州", "TZ"}, {"金华", "JH"}, {"芜湖", "WH"}, {"烟台", "YT"}, {"潍坊", "WF"},
    {"洛阳", "LY"}, {"襄阳", "XY"}, {"宜昌", "YC"}, {"岳阳", "YY"}, {"株洲", "ZZ"}, {"柳州", "LZ"},
    {"三亚", "SY"}, {"遵义", "ZY"}, {"绵阳", "MY"}, {"宜宾", "YB"}, {"大庆", "DQ"}, {"鞍山", "AS"},
    {"唐山", "TS"}, {"保定", "BD"}, {"包头", "BT"}, {"营口", "YK"},
};

// Trades: the second half of a company name.
constexpr NamePart kTrades[] = {
    {"钢铁", "GT"}, {"电力", "DL"}, {"药业", "YY"}, {"航运", "HY"}, {"科技", "KJ"}, {"地产", "DC"},
    {"化工", "HG"}, {"电子", "DZ"}, {"食品", "SP"}, {"软件", "RJ"}, {"新材", "XC"}, {"物流", "WL"},
    {"医疗", "YL"}, {"机械", "JX"}, {"汽车", "QC"}, {"能源", "NY"}, {"环保", "HB"}, {"传媒", "CM"},
    {"农业", "NY"}, {"建设", "JS"}, {"水泥", "SN"}, {"纺织", "FZ"}, {"电气", "DQ"}, {"通信", "TX"},
    {"证券", "ZQ"}, {"保险", "BX"}, {"酒业", "JY"}, {"乳业", "RY"}, {"矿业", "KY"}, {"煤业", "MY"},
    {"有色", "YS"}, {"黄金", "HJ"}, {"旅游", "LY"}, {"家电", "JD"}, {"照明", "ZM"}, {"光电", "GD"},
    {"生物", "SW"}, {"制药", "ZY"}, {"化纤", "HX"}, {"造纸", "ZZ"}, {"港务", "GW"}, {"高速", "GS"},
    {"航空", "HK"}, {"股份", "GF"}, {"控股", "KG"}, {"集团", "JT"}, {"实业", "SY"}, {"发展", "FZ"},
    {"投资", "TZ"}, {"置业", "ZY"}, {"信托", "XT"}, {"资源", "ZY"}, {"百货", "BH"}, {"商贸", "SM"},
    {"超市", "CS"}, {"家居", "JJ"}, {"装饰", "ZS"}, {"建材", "JC"}, {"玻璃", "BL"}, {"陶瓷", "TC"},
    {"电缆", "DL"}, {"精密", "JM"}, {"仪器", "YQ"}, {"芯片", "XP"}, {"网络", "WL"}, {"数据", "SJ"},
    {"智能", "ZN"}, {"新能", "XN"}, {"电源", "DY"}, {"储能", "CN"}, {"燃气", "RQ"}, {"水务", "SW"},
    {"热电", "RD"}, {"园林", "YL"}, {"环境", "HJ"}, {"种业", "ZY"}, {"牧业", "MY"}, {"渔业", "YY"},
    {"糖业", "TY"}, {"茶业", "CY"}, {"粮油", "LY"}, {"饲料", "SL"}, {"化肥", "HF"}, {"农药", "NY"},
    {"轮胎", "LT"}, {"汽配", "QP"}, {"机电", "JD"}, {"电机", "DJ"}, {"设备", "SB"}, {"工程", "GC"},
    {"勘探", "KT"}, {"油服", "YF"}, {"石化", "SH"}, {"化学", "HX"}, {"塑胶", "SJ"}, {"印务", "YW"},
    {"出版", "CB"}, {"文化", "WH"}, {"影视", "YS"}, {"教育", "JY"}, {"体育", "TY"}, {"酒店", "JD"},
    {"餐饮", "CY"}, {"物业", "WY"}, {"安防", "AF"}, {"军工", "JG"}, {"船舶", "CB"}, {"铝业", "LY"},
    {"铜业", "TY"}, {"稀土", "XT"}, {"钢管", "GG"}, {"特钢", "TG"}, {"管业", "GY"}, {"阀门", "FM"},
    {"泵业", "BY"}, {"模具", "MJ"}, {"轴承", "ZC"}, {"电池", "DC"}, {"光伏", "GF"}, {"风电", "FD"},
    {"核电", "HD"}, {"医药", "YY"}, {"生化", "SH"}, {"基因", "JY"}, {"器械", "QX"}, {"眼科", "YK"},
    {"口腔", "KQ"}, {"中药", "ZY"}, {"健康", "JK"}, {"养老", "YL"}, {"通讯", "TX"}, {"卫星", "WX"},
    {"导航", "DH"}, {"雷达", "LD"}, {"激光", "JG"}, {"光学", "GX"}, {"显示", "XS"},
};

// Fund themes.
constexpr NamePart kThemes[] = {
    {"红利", "HL"}, {"医药", "YY"}, {"券商", "QS"}, {"芯片", "XP"}, {"军工", "JG"}, {"消费", "XF"},
    {"黄金", "HJ"}, {"煤炭", "MT"}, {"光伏", "GF"}, {"新能", "XN"}, {"传媒", "CM"}, {"农业", "NY"},
    {"地产", "DC"}, {"有色", "YS"}, {"化工", "HG"}, {"钢铁", "GT"}, {"电力", "DL"}, {"科技", "KJ"},
    {"通信", "TX"}, {"基建", "JJ"}, {"环保", "HB"}, {"养殖", "YZ"}, {"旅游", "LY"}, {"汽车", "QC"},
    {"家电", "JD"}, {"食品", "SP"}, {"建材", "JC"}, {"保险", "BX"}, {"创新", "CX"}, {"价值", "JZ"},
};

// Fixed suffixes and the index names.
constexpr NamePart kFixed[] = {
    {"B股", "BG"},      {"转债", "ZZ"},     {"国债", "GZ"},     {"ETF", "ETF"},     {"LOF", "LOF"},
    {"上证指数", "SZZS"}, {"上证", "SZ"},     {"沪深", "HS"},     {"中证", "ZZ"},     {"科创", "KC"},
    {"深证成指", "SZCZ"}, {"中小板指", "ZXBZ"}, {"创业板指", "CYBZ"}, {"深证综指", "SZZZ"},
    {"港股指数", "GGZS"}, {"国企指数", "GQZS"},
};

// ---- Futures products ------------------------------------------------------------------------------

enum class Cycle : std::uint8_t {
  kMonthly,     // the next `listed` months
  kOdd,         // the next `listed` odd months
  kIndex,       // this month, the next, and the two quarter months after them
  kQuarterly,   // the next `listed` quarter months
};

struct Product {
  const char* code;
  const char* name;       // GBK, at most 4 bytes (the month makes the name up to 8)
  const char* initials;
  int category;           // 0 金属, 1 农产品, 2 金融, 3 能化, 4 黑色
  std::uint32_t divisor;
  int decimals;
  std::uint32_t tick;     // stored units
  double level;           // a typical price, shown units
  Cycle cycle;
  int listed;
  double limit;
  double sigma;           // daily volatility of the product
  double openInterest;    // the open interest of a contract at its most active
};

constexpr Product kProducts[] = {
    {"CU", "沪铜", "HT", 0, 1, 0, 10, 68000, Cycle::kMonthly, 12, 0.07, 0.012, 180000},
    {"AL", "沪铝", "HL", 0, 1, 0, 5, 19000, Cycle::kMonthly, 12, 0.07, 0.011, 200000},
    {"ZN", "沪锌", "HX", 0, 1, 0, 5, 22000, Cycle::kMonthly, 12, 0.07, 0.013, 120000},
    {"PB", "沪铅", "HQ", 0, 1, 0, 5, 16000, Cycle::kMonthly, 12, 0.07, 0.010, 60000},
    {"NI", "沪镍", "HN", 0, 1, 0, 10, 130000, Cycle::kMonthly, 12, 0.08, 0.018, 100000},
    {"SN", "沪锡", "HX", 0, 1, 0, 10, 210000, Cycle::kMonthly, 12, 0.08, 0.016, 40000},
    {"AU", "沪金", "HJ", 0, 100, 2, 2, 460, Cycle::kMonthly, 12, 0.06, 0.009, 150000},
    {"AG", "沪银", "HY", 0, 1, 0, 1, 5800, Cycle::kMonthly, 12, 0.07, 0.014, 300000},
    {"SS", "不锈", "BX", 0, 1, 0, 5, 14500, Cycle::kMonthly, 12, 0.07, 0.012, 90000},
    {"M", "豆粕", "DP", 1, 1, 0, 1, 3300, Cycle::kOdd, 6, 0.06, 0.012, 1200000},
    {"Y", "豆油", "DY", 1, 1, 0, 2, 7800, Cycle::kOdd, 6, 0.06, 0.013, 500000},
    {"A", "豆一", "DY", 1, 1, 0, 1, 4600, Cycle::kOdd, 6, 0.06, 0.010, 150000},
    {"B", "豆二", "DE", 1, 1, 0, 1, 3900, Cycle::kOdd, 6, 0.06, 0.012, 90000},
    {"P", "棕油", "ZY", 1, 1, 0, 2, 7600, Cycle::kOdd, 6, 0.06, 0.016, 450000},
    {"C", "玉米", "YM", 1, 1, 0, 1, 2400, Cycle::kOdd, 6, 0.05, 0.008, 1000000},
    {"CS", "淀粉", "DF", 1, 1, 0, 1, 2800, Cycle::kOdd, 6, 0.05, 0.009, 200000},
    {"JD", "鸡蛋", "JD", 1, 1, 0, 1, 4100, Cycle::kMonthly, 12, 0.06, 0.014, 150000},
    {"LH", "生猪", "SZ", 1, 1, 0, 5, 15500, Cycle::kOdd, 6, 0.08, 0.017, 80000},
    {"SR", "白糖", "BT", 1, 1, 0, 1, 5900, Cycle::kOdd, 6, 0.06, 0.010, 600000},
    {"CF", "棉花", "MH", 1, 1, 0, 5, 15200, Cycle::kOdd, 6, 0.06, 0.011, 500000},
    {"RM", "菜粕", "CP", 1, 1, 0, 1, 2700, Cycle::kOdd, 6, 0.06, 0.014, 600000},
    {"OI", "菜油", "CY", 1, 1, 0, 1, 8600, Cycle::kOdd, 6, 0.06, 0.013, 250000},
    {"AP", "苹果", "PG", 1, 1, 0, 1, 8100, Cycle::kOdd, 6, 0.07, 0.016, 200000},
    {"CJ", "红枣", "HZ", 1, 1, 0, 5, 11000, Cycle::kOdd, 6, 0.07, 0.013, 60000},
    {"PK", "花生", "HS", 1, 1, 0, 2, 9200, Cycle::kOdd, 6, 0.06, 0.011, 90000},
    {"IF", "沪深", "HS", 2, 10, 1, 2, 3800, Cycle::kIndex, 4, 0.10, 0.0, 160000},
    {"IH", "上证", "SZ", 2, 10, 1, 2, 2600, Cycle::kIndex, 4, 0.10, 0.0, 70000},
    {"IC", "中证", "ZZ", 2, 10, 1, 2, 5600, Cycle::kIndex, 4, 0.10, 0.0, 140000},
    {"IM", "千指", "QZ", 2, 10, 1, 2, 6000, Cycle::kIndex, 4, 0.10, 0.0, 120000},
    {"T", "十债", "SZ", 2, 1000, 3, 5, 104, Cycle::kQuarterly, 3, 0.02, 0.0025, 180000},
    {"TF", "五债", "WZ", 2, 1000, 3, 5, 103, Cycle::kQuarterly, 3, 0.012, 0.0015, 120000},
    {"TS", "二债", "EZ", 2, 1000, 3, 2, 101, Cycle::kQuarterly, 3, 0.005, 0.0008, 60000},
    {"SC", "原油", "YY", 3, 10, 1, 1, 560, Cycle::kMonthly, 12, 0.08, 0.020, 50000},
    {"FU", "燃油", "RY", 3, 1, 0, 1, 3100, Cycle::kMonthly, 12, 0.08, 0.018, 300000},
    {"BU", "沥青", "LQ", 3, 1, 0, 2, 3600, Cycle::kMonthly, 12, 0.07, 0.015, 350000},
    {"RU", "橡胶", "XJ", 3, 1, 0, 5, 14000, Cycle::kOdd, 6, 0.07, 0.016, 200000},
    {"SP", "纸浆", "ZJ", 3, 1, 0, 2, 5800, Cycle::kMonthly, 12, 0.07, 0.015, 250000},
    {"MA", "甲醇", "JC", 3, 1, 0, 1, 2500, Cycle::kMonthly, 12, 0.07, 0.016, 900000},
    {"EG", "乙二", "YE", 3, 1, 0, 1, 4500, Cycle::kMonthly, 12, 0.07, 0.014, 400000},
    {"L", "塑料", "SL", 3, 1, 0, 1, 8000, Cycle::kMonthly, 12, 0.07, 0.012, 400000},
    {"V", "PVC", "PVC", 3, 1, 0, 1, 6000, Cycle::kMonthly, 12, 0.07, 0.013, 700000},
    {"PP", "聚丙", "JB", 3, 1, 0, 1, 7500, Cycle::kMonthly, 12, 0.07, 0.012, 500000},
    {"TA", "PTA", "PTA", 3, 1, 0, 2, 5800, Cycle::kMonthly, 12, 0.07, 0.014, 1200000},
    {"FG", "玻璃", "BL", 3, 1, 0, 1, 1500, Cycle::kMonthly, 12, 0.07, 0.018, 900000},
    {"SA", "纯碱", "CJ", 3, 1, 0, 1, 2000, Cycle::kMonthly, 12, 0.07, 0.020, 1000000},
    {"UR", "尿素", "NS", 3, 1, 0, 1, 2100, Cycle::kMonthly, 12, 0.07, 0.014, 300000},
    {"EB", "苯乙", "BY", 3, 1, 0, 1, 8500, Cycle::kMonthly, 12, 0.07, 0.016, 250000},
    {"RB", "螺纹", "LW", 4, 1, 0, 1, 3600, Cycle::kMonthly, 12, 0.07, 0.014, 2000000},
    {"HC", "热卷", "RJ", 4, 1, 0, 1, 3700, Cycle::kMonthly, 12, 0.07, 0.014, 1200000},
    {"I", "铁矿", "TK", 4, 10, 1, 5, 800, Cycle::kMonthly, 12, 0.08, 0.020, 800000},
    {"J", "焦炭", "JT", 4, 10, 1, 5, 2300, Cycle::kMonthly, 12, 0.08, 0.020, 60000},
    {"JM", "焦煤", "JM", 4, 10, 1, 5, 1600, Cycle::kMonthly, 12, 0.08, 0.022, 200000},
    {"SF", "硅铁", "GT", 4, 1, 0, 2, 6800, Cycle::kMonthly, 12, 0.07, 0.016, 200000},
    {"SM", "锰硅", "MG", 4, 1, 0, 2, 6600, Cycle::kMonthly, 12, 0.07, 0.015, 250000},
    {"WR", "线材", "XC", 4, 1, 0, 1, 4000, Cycle::kMonthly, 12, 0.07, 0.010, 20000},
};

const Product* FindProduct(const char* letters, std::size_t length) {
  for (const Product& product : kProducts) {
    if (std::strlen(product.code) == length && std::memcmp(product.code, letters, length) == 0) return &product;
  }
  return nullptr;
}

// A contract month as a running number: year * 12 + month - 1.
struct MonthKey {
  int value;
  int year() const { return value / 12; }
  int month() const { return value % 12 + 1; }
};

std::int64_t NextWeekday(std::int64_t day) {
  while (WeekdayOf(day) == 0 || WeekdayOf(day) == 6) ++day;
  return day;
}

// The last trading day of a delivery month: the third Friday for stock index futures, the second
// Friday for bond futures, the 15th (or the weekday after it) for commodities.
std::int64_t LastTradingDay(const Product& product, MonthKey month) {
  const std::int64_t first = DayNumber(month.year(), month.month(), 1);
  if (product.cycle == Cycle::kIndex || product.cycle == Cycle::kQuarterly) {
    std::int64_t friday = first;
    while (WeekdayOf(friday) != 5) ++friday;
    return friday + (product.cycle == Cycle::kIndex ? 14 : 7);
  }
  return NextWeekday(DayNumber(month.year(), month.month(), 15));
}

// The months the product lists on dayNumber.
std::vector<MonthKey> ListedMonths(const Product& product, std::int64_t dayNumber) {
  const PackedTime date = DateOfDayNumber(dayNumber);
  MonthKey first{PackedYear(date) * 12 + PackedMonth(date) - 1};
  if (LastTradingDay(product, first) < dayNumber) ++first.value;
  std::vector<MonthKey> months;
  auto quarter = [](MonthKey m) { return m.month() % 3 == 0; };
  switch (product.cycle) {
    case Cycle::kMonthly:
      for (int k = 0; k < product.listed; ++k) months.push_back({first.value + k});
      break;
    case Cycle::kOdd:
      for (MonthKey m = first; static_cast<int>(months.size()) < product.listed; ++m.value) {
        if (m.month() % 2 == 1) months.push_back(m);
      }
      break;
    case Cycle::kIndex: {
      months.push_back(first);
      months.push_back({first.value + 1});
      for (MonthKey m{first.value + 2}; months.size() < 4; ++m.value) {
        if (quarter(m)) months.push_back(m);
      }
      break;
    }
    case Cycle::kQuarterly:
      for (MonthKey m = first; static_cast<int>(months.size()) < product.listed; ++m.value) {
        if (quarter(m)) months.push_back(m);
      }
      break;
  }
  return months;
}

bool Lists(const Product& product, std::int64_t dayNumber, MonthKey month) {
  for (const MonthKey m : ListedMonths(product, dayNumber)) {
    if (m.value == month.value) return true;
  }
  return false;
}

// The first day a contract trades: the day after the expiry that brought it into the list.
std::int64_t ListingDay(const Product& product, MonthKey month) {
  std::int64_t listing = NextWeekday(LastTradingDay(product, {month.value - 1}) + 1);
  for (int back = 2; back <= 40; ++back) {
    const std::int64_t candidate = NextWeekday(LastTradingDay(product, {month.value - back}) + 1);
    if (!Lists(product, candidate, month)) break;
    listing = candidate;
  }
  return listing;
}

// ---- Records -----------------------------------------------------------------------------------------

template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

CategoryRecord MakeCategory(const char* name, bool noDepth, std::initializer_list<std::pair<int, int>> sessions,
                            int dayChange) {
  CategoryRecord category{};
  category.noDepth = noDepth ? 1 : 0;
  Put(category.name, name);
  for (const auto& [open, close] : sessions) {
    category.openMinute[category.sessionCount] = static_cast<std::uint16_t>(open);
    category.closeMinute[category.sessionCount] = static_cast<std::uint16_t>(close);
    ++category.sessionCount;
  }
  category.dayChangeMinute = static_cast<std::uint16_t>(dayChange);
  return category;
}

MarketRecord MakeMarket(int kind, const char* name, const char* code, const char* ext, int capacity,
                        std::initializer_list<CategoryRecord> categories) {
  MarketRecord record{};
  record.kind = static_cast<std::uint8_t>(kind);
  Put(record.name, name);
  Put(record.code, code);
  Put(record.fileExt, ext);
  record.hourOffset = 8;
  record.capacity = static_cast<std::uint16_t>(capacity);
  for (const CategoryRecord& category : categories) record.categories[record.categoryCount++] = category;
  return record;
}

// Both exchanges number their categories as the quote servers do: 1 A shares, 2 B shares, 5 bonds
// (the quote-list and ranking commands of the keyboard wizard open categories 1, 2 and 5 of
// markets 0 and 1 by those names), the other boards around them.
MarketRecord ShanghaiRecord() {
  const auto s = {std::pair{H(9, 30), H(11, 30)}, std::pair{H(13), H(15)}};
  return MakeMarket(1, "上海证券", "SH", "sh", 2600,
                    {MakeCategory("指数", true, s, H(9)), MakeCategory("A股", false, s, H(9)),
                     MakeCategory("B股", false, s, H(9)), MakeCategory("基金", false, s, H(9)),
                     MakeCategory("科创板", false, s, H(9)), MakeCategory("债券", false, s, H(9))});
}

MarketRecord ShenzhenRecord() {
  const auto s = {std::pair{H(9, 30), H(11, 30)}, std::pair{H(13), H(15)}};
  return MakeMarket(1, "深圳证券", "SZ", "sz", 2600,
                    {MakeCategory("指数", true, s, H(9)), MakeCategory("A股", false, s, H(9)),
                     MakeCategory("B股", false, s, H(9)), MakeCategory("创业板", false, s, H(9)),
                     MakeCategory("基金", false, s, H(9)), MakeCategory("债券", false, s, H(9)),
                     MakeCategory("中小板", false, s, H(9))});
}

MarketRecord FuturesRecord() {
  const auto night = {std::pair{H(9), H(10, 15)}, std::pair{H(10, 30), H(11, 30)}, std::pair{H(13, 30), H(15)},
                      std::pair{H(21), H(23)}};
  return MakeMarket(2, "商品期货", "QH", "qh", 1024,
                    {MakeCategory("金属", false, night, H(8, 50)), MakeCategory("农产品", false, night, H(8, 50)),
                     MakeCategory("金融", false, {{H(9, 30), H(11, 30)}, {H(13), H(15)}}, H(9)),
                     MakeCategory("能化", false, night, H(8, 50)), MakeCategory("黑色", false, night, H(8, 50))});
}

MarketRecord HongKongRecord() {
  const auto s = {std::pair{H(9, 30), H(12)}, std::pair{H(13), H(16)}};
  return MakeMarket(6, "香港股市", "HK", "hk", 512, {MakeCategory("指数", true, s, H(9)), MakeCategory("主板", false, s, H(9))});
}

InstrumentRecord Record(const std::string& code, const std::string& name, int category, std::uint32_t priceDivisor,
                        std::uint32_t volumeDivisor, int decimals) {
  InstrumentRecord record{};
  record.category = static_cast<std::uint8_t>(category);
  Put(record.code, code);
  Put(record.name, name);
  record.priceDivisor = priceDivisor;
  record.volumeDivisor = volumeDivisor;
  record.decimals = static_cast<std::uint8_t>(decimals);
  return record;
}

// `count` numbers of [from, to], chosen by a fixed hash, ascending.
std::vector<int> Pick(int from, int to, int count, std::uint64_t salt) {
  std::vector<std::pair<std::uint64_t, int>> all;
  for (int n = from; n <= to; ++n) all.emplace_back(Mix64(static_cast<std::uint64_t>(n) ^ (salt << 32)), n);
  std::sort(all.begin(), all.end());
  std::vector<int> chosen;
  for (int i = 0; i < count && i < static_cast<int>(all.size()); ++i) chosen.push_back(all[static_cast<std::size_t>(i)].second);
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

std::string Digits(int number, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, number);
  return text;
}

// The company names, handed out in a fixed shuffled order of place x trade, so that neighbours
// in a code range are not alike.
class CompanyNames {
 public:
  CompanyNames() {
    for (std::size_t p = 0; p < std::size(kPlaces); ++p) {
      for (std::size_t t = 0; t < std::size(kTrades); ++t) order_.emplace_back(Mix64(p * 1000 + t + 77), p * 1000 + t);
    }
    std::sort(order_.begin(), order_.end());
    for (std::size_t p = 0; p < std::size(kPlaces); ++p) places_.emplace_back(Mix64(p + 991), p);
    std::sort(places_.begin(), places_.end());
  }
  std::string Next() {
    const std::size_t pair = order_[next_++ % order_.size()].second;
    return std::string(kPlaces[pair / 1000].text) + kTrades[pair % 1000].text;
  }
  // A place no earlier call of NextPlace returned.
  std::string NextPlace() { return kPlaces[places_[nextPlace_++ % places_.size()].second].text; }

 private:
  std::vector<std::pair<std::uint64_t, std::size_t>> order_;
  std::vector<std::pair<std::uint64_t, std::size_t>> places_;
  std::size_t next_ = 0;
  std::size_t nextPlace_ = 0;
};

struct Board {
  int from;
  int to;
  int count;
  int category;
};

void AddStocks(std::vector<InstrumentRecord>* out, CompanyNames* names, std::initializer_list<Board> boards,
               std::uint64_t salt) {
  for (const Board& board : boards) {
    for (int number : Pick(board.from, board.to, board.count, salt + static_cast<std::uint64_t>(board.from))) {
      out->push_back(Record(Digits(number, 6), names->Next(), board.category, 100, 100, 2));
    }
  }
}

void SortByCategoryAndCode(std::vector<InstrumentRecord>* records) {
  std::stable_sort(records->begin(), records->end(), [](const InstrumentRecord& a, const InstrumentRecord& b) {
    if (a.category != b.category) return a.category < b.category;
    return std::strcmp(a.code, b.code) < 0;
  });
}

// The universe's markets without the futures contracts (they depend on the date).
struct StaticMarkets {
  std::vector<ModelMarket> markets;
};

const StaticMarkets& Statics() {
  static const StaticMarkets statics = [] {
    StaticMarkets s;
    CompanyNames names;
    // Shanghai: 0 指数, 1 A股, 2 B股, 3 基金, 4 科创板, 5 债券.
    ModelMarket sh;
    sh.record = ShanghaiRecord();
    auto& shList = sh.instruments;
    for (const auto& [code, name] : {std::pair{"000001", "上证指数"}, std::pair{"000010", "上证180"},
                                     std::pair{"000016", "上证50"}, std::pair{"000300", "沪深300"},
                                     std::pair{"000688", "科创50"}, std::pair{"000905", "中证500"}}) {
      shList.push_back(Record(code, name, 0, 100, 100, 2));
    }
    AddStocks(&shList, &names,
              {{600000, 600999, 720, 1}, {601000, 601999, 160, 1}, {603000, 603999, 560, 1}, {605000, 605999, 90, 1},
               {688000, 688999, 420, 4}},
              0x5348);
    // B shares, funds and bonds.
    for (int number : Pick(900901, 900999, 50, 0x5342)) shList.push_back(Record(Digits(number, 6), names.NextPlace() + "B股", 2, 1000, 100, 3));
    {
      const std::vector<int> codes = Pick(510010, 510990, static_cast<int>(std::size(kThemes)), 0x5346);
      for (std::size_t i = 0; i < codes.size(); ++i) {
        shList.push_back(Record(Digits(codes[i], 6), std::string(kThemes[i].text) + "ETF", 3, 1000, 100, 3));
      }
    }
    for (int number : Pick(19001, 19999, 15, 0x5347)) {
      shList.push_back(Record(Digits(number, 6), "国债" + Digits(number % 10000, 4), 5, 1000, 10, 3));
    }
    for (int number : Pick(113001, 113699, 25, 0x5349)) {
      shList.push_back(Record(Digits(number, 6), names.NextPlace() + "转债", 5, 1000, 10, 3));
    }
    SortByCategoryAndCode(&shList);
    s.markets.push_back(std::move(sh));

    // Shenzhen: 0 指数, 1 A股, 2 B股, 3 创业板, 4 基金, 5 债券, 6 中小板.
    ModelMarket sz;
    sz.record = ShenzhenRecord();
    auto& szList = sz.instruments;
    for (const auto& [code, name] : {std::pair{"399001", "深证成指"}, std::pair{"399005", "中小板指"},
                                     std::pair{"399006", "创业板指"}, std::pair{"399106", "深证综指"}}) {
      szList.push_back(Record(code, name, 0, 100, 100, 2));
    }
    AddStocks(&szList, &names,
              {{1, 999, 430, 1}, {1200, 1399, 40, 1}, {2001, 2999, 780, 6}, {3000, 3099, 40, 6}, {300001, 300999, 620, 3},
               {301000, 301399, 150, 3}},
              0x535A);
    for (int number : Pick(200002, 200099, 40, 0x5A42)) szList.push_back(Record(Digits(number, 6), names.NextPlace() + "B股", 2, 100, 100, 2));
    {
      const std::vector<int> codes = Pick(159901, 159999, static_cast<int>(std::size(kThemes)), 0x5A46);
      for (std::size_t i = 0; i < codes.size(); ++i) {
        szList.push_back(Record(Digits(codes[i], 6), std::string(kThemes[i].text) + "LOF", 4, 1000, 100, 3));
      }
    }
    for (int number : Pick(123001, 128199, 30, 0x5A5A)) {
      szList.push_back(Record(Digits(number, 6), names.NextPlace() + "转债", 5, 1000, 10, 3));
    }
    SortByCategoryAndCode(&szList);
    s.markets.push_back(std::move(sz));

    // The futures market: its table is the date's (ListedContracts).
    ModelMarket qh;
    qh.record = FuturesRecord();
    s.markets.push_back(std::move(qh));

    // Hong Kong: 0 指数, 1 主板; alternative codes "E" + code.
    ModelMarket hk;
    hk.record = HongKongRecord();
    hk.instruments.push_back(Record("HKIDX", "港股指数", 0, 100, 1, 2));
    hk.instruments.push_back(Record("HKCEI", "国企指数", 0, 100, 1, 2));
    for (int number : Pick(1, 3999, 300, 0x484B)) hk.instruments.push_back(Record(Digits(number, 5), names.Next(), 1, 1000, 1, 3));
    SortByCategoryAndCode(&hk.instruments);
    for (const InstrumentRecord& record : hk.instruments) {
      InstrumentExtRecord alt{};
      const std::string code = record.category == 0 ? std::string(record.code).substr(0, 6) : "E" + std::string(record.code);
      Put(alt.code, code);
      hk.altCodes.push_back(alt);
    }
    s.markets.push_back(std::move(hk));
    for (std::size_t m = 0; m < s.markets.size(); ++m) {
      for (std::size_t i = 0; i < s.markets[m].instruments.size(); ++i) {
        s.markets[m].instruments[i].market = static_cast<std::uint8_t>(m);
        s.markets[m].instruments[i].index = static_cast<std::uint16_t>(i);
      }
    }
    return s;
  }();
  return statics;
}

bool IsFullFuturesMarket(const MarketRecord& market) {
  return market.kind == 2 && std::strcmp(market.code, "QH") == 0;
}

std::uint64_t KeyOfText(const char* text) { return CodeHash(text); }

// A value in [low, high], log-uniform, from h.
double LogUniform(std::uint64_t h, double low, double high) {
  const double u = static_cast<double>(h % 1000003) / 1000003.0;
  return low * std::exp(u * std::log(high / low));
}

double Unit(std::uint64_t h) { return static_cast<double>(h % 1000003) / 1000003.0; }

}  // namespace

bool ParseMarketSize(const std::string& text, MarketSize* size) {
  if (text == "small") {
    *size = MarketSize::kSmall;
  } else if (text == "full") {
    *size = MarketSize::kFull;
  } else {
    return false;
  }
  return true;
}

const char* MarketSizeName(MarketSize size) { return size == MarketSize::kFull ? "full" : "small"; }

std::string OrderCode(const MarketRecord& market, const InstrumentRecord& instrument) {
  if (instrument.category >= market.categoryCount || instrument.category >= std::size(market.categories)) return {};
  if (market.categories[instrument.category].noDepth != 0) return {};
  std::string code(instrument.code, strnlen(instrument.code, sizeof instrument.code));
  while (!code.empty() && code.back() == ' ') code.pop_back();
  return code;
}

std::vector<InstrumentRecord> ListedContracts(const MarketRecord& market, PackedTime day) {
  std::vector<InstrumentRecord> contracts;
  const PackedTime date = CheckedDate(day);
  if (!IsFullFuturesMarket(market) || date == 0) return contracts;
  const std::int64_t dayNumber = DayNumberOf(date);
  for (const Product& product : kProducts) {
    for (const MonthKey month : ListedMonths(product, dayNumber)) {
      const std::string digits = Digits(month.year() % 100 * 100 + month.month(), 4);
      contracts.push_back(Record(std::string(product.code) + digits, std::string(product.name) + digits, product.category,
                                 product.divisor, 1, product.decimals));
    }
  }
  for (std::size_t i = 0; i < contracts.size(); ++i) contracts[i].index = static_cast<std::uint16_t>(i);
  return contracts;
}

PackedTime ShownTradingDay(const MarketRecord& market, std::int64_t now) {
  const std::int64_t local = now + static_cast<std::int64_t>(std::clamp<int>(market.hourOffset, -23, 23)) * 3600;
  const PackedTime time = PackedFromUnix(local);
  if (time == 0) return 0;
  const int minute = PackedHour(time) * 60 + PackedMinute(time);
  const int change = market.categoryCount > 0 ? market.categories[0].dayChangeMinute + 2 : 0;
  const PackedTime day = DateOfDayNumber(DayNumberOf(time) - (minute < change ? 1 : 0));
  return MarketModel::IsTradingDay(day) ? day : MarketModel::PrevTradingDay(day);
}

std::vector<ModelMarket> FullMarkets(PackedTime day) {
  std::vector<ModelMarket> markets = Statics().markets;
  for (std::size_t m = 0; m < markets.size(); ++m) {
    if (IsFullFuturesMarket(markets[m].record)) {
      markets[m].instruments = ListedContracts(markets[m].record, day);
      for (InstrumentRecord& record : markets[m].instruments) record.market = static_cast<std::uint8_t>(m);
    }
  }
  return markets;
}

std::vector<NamePart> NameParts() {
  std::vector<NamePart> parts;
  parts.insert(parts.end(), std::begin(kPlaces), std::end(kPlaces));
  parts.insert(parts.end(), std::begin(kTrades), std::end(kTrades));
  parts.insert(parts.end(), std::begin(kThemes), std::end(kThemes));
  parts.insert(parts.end(), std::begin(kFixed), std::end(kFixed));
  for (const Product& product : kProducts) parts.push_back({product.name, product.initials});
  return parts;
}

namespace detail {

namespace {

// Factor keys: one for the A-share market, one for Hong Kong, one per futures product.
constexpr std::uint64_t kShareFactor = 0xA5A5;
constexpr std::uint64_t kHongKongFactor = 0x484B;

FactorShape ShareFactor() { return {kShareFactor, 0.0105, 1.0 / 250, 0.13, 420, 1.1}; }

int Number(const char* code) { return std::atoi(code); }

bool InRange(int n, int from, int to) { return n >= from && n <= to; }

// Index rules: which instruments of the universe an index holds.
struct IndexRule {
  const char* market;      // "SH", "SZ", "HK"
  const char* code;
  double level;            // at the epoch, shown units
  int top;                 // 0: every eligible member; else the largest `top` (after skipping `skip`)
  int skip;
};

constexpr IndexRule kIndexRules[] = {
    {"SH", "000001", 3250, 0, 0}, {"SH", "000010", 7800, 180, 0}, {"SH", "000016", 2450, 50, 0},
    {"SH", "000300", 3550, 300, 0}, {"SH", "000688", 1000, 50, 0}, {"SH", "000905", 5600, 500, 300},
    {"SZ", "399001", 10800, 500, 0}, {"SZ", "399005", 6600, 100, 0}, {"SZ", "399006", 2100, 100, 0},
    {"SZ", "399106", 1850, 0, 0}, {"HK", "HKIDX", 21000, 0, 0}, {"HK", "HKCEI", 7600, 50, 0},
};

// Whether the stock (market code, code) is eligible for the index.
bool Eligible(const char* indexCode, const char* marketCode, const char* code) {
  const int n = Number(code);
  const bool sh = std::strcmp(marketCode, "SH") == 0;
  const bool sz = std::strcmp(marketCode, "SZ") == 0;
  const bool hk = std::strcmp(marketCode, "HK") == 0;
  const bool shMain = sh && (InRange(n, 600000, 605999));
  const bool shStar = sh && InRange(n, 688000, 688999);
  const bool szMain = sz && InRange(n, 1, 3999);
  const bool szSmall = sz && InRange(n, 2000, 3999);
  const bool szGrowth = sz && InRange(n, 300000, 301999);
  const std::string index = indexCode;
  if (index == "000001") return shMain || shStar;
  if (index == "000010" || index == "000016") return shMain;
  if (index == "000300" || index == "000905") return shMain || shStar || szMain || szGrowth;
  if (index == "000688") return shStar;
  if (index == "399001" || index == "399106") return szMain || szGrowth;
  if (index == "399005") return szSmall;
  if (index == "399006") return szGrowth;
  if (index == "HKIDX" || index == "HKCEI") return hk;
  return false;
}

}  // namespace

bool FullTraits(const MarketRecord& market, const InstrumentRecord& record, std::uint64_t key, InstrumentInfo* info) {
  const std::uint64_t h = Mix64(key ^ 0xF011ull);
  const std::uint64_t h2 = Mix64(h);
  const std::uint64_t h3 = Mix64(h2);
  const std::string marketCode = market.code;
  const bool noDepth = record.category < market.categoryCount && market.categories[record.category].noDepth != 0;
  info->realistic = true;
  info->hasEvents = false;
  info->tick = 1;
  info->cyclePeriod = 150 + static_cast<double>(h3 % 350);
  info->cyclePhase = Unit(h3 >> 20) * 6.283185307179586;
  info->totalShares0 = 0;

  if (noDepth) {
    info->sort = Sort::kIndex;
    info->limit = 1;
    for (const IndexRule& rule : kIndexRules) {
      if (marketCode == rule.market && std::strcmp(record.code, rule.code) == 0) info->indexLevel = rule.level;
    }
    if (info->indexLevel == 0) info->indexLevel = LogUniform(h, 1000, 5000);
    info->anchor = std::floor(info->indexLevel * info->priceDivisor + 0.5);
    return true;
  }

  if (IsFullFuturesMarket(market)) {
    std::size_t letters = 0;
    while (record.code[letters] >= 'A' && record.code[letters] <= 'Z') ++letters;
    const Product* product = FindProduct(record.code, letters);
    const int digits = Number(record.code + letters);
    if (product == nullptr || std::strlen(record.code) != letters + 4) return false;
    const MonthKey month{(2000 + digits / 100) * 12 + digits % 100 - 1};
    info->sort = Sort::kFutures;
    info->tick = product->tick;
    info->limit = product->limit;
    info->firstOrdinal = std::max<std::int64_t>(0, TradingDaysBefore(ListingDay(*product, month)));
    info->lastOrdinal = TradingDaysBefore(LastTradingDay(*product, month) + 1) - 1;
    info->expiryDay = LastTradingDay(*product, month);
    const bool stockIndex = product->cycle == Cycle::kIndex;
    info->factor = stockIndex ? ShareFactor()
                              : FactorShape{KeyOfText(product->code), product->sigma, 1.0 / 250,
                                           std::min(0.16, product->sigma * (8 + 4 * Unit(h))),
                                           250 + static_cast<double>(h % 400), Unit(h >> 16) * 6.28};
    info->beta = 1;
    info->idioSigma = stockIndex ? 0.002 : 0.003;
    info->idioReversion = 1.0 / 20;
    info->cycleAmplitude = 0;
    info->carry = (Unit(h2) - 0.45) * 0.08;
    info->anchor = product->level * info->priceDivisor;
    info->floatShares = product->openInterest * (0.6 + 0.8 * Unit(h2 >> 24));
    info->turnoverRate = 0.35 + 0.5 * Unit(h3 >> 8);
    // The months most traded: odd-cycle products trade 1, 5 and 9; the rest their nearer months.
    if (product->cycle == Cycle::kOdd && month.month() != 1 && month.month() != 5 && month.month() != 9) {
      info->floatShares *= 0.25;
    }
    return true;
  }

  const int n = Number(record.code);
  if (marketCode == "HK") {
    info->sort = Sort::kStock;
    info->limit = 0.5;
    info->factor = FactorShape{kHongKongFactor, 0.011, 1.0 / 250, 0.12, 380, 2.3};
    info->beta = 0.6 + 0.8 * Unit(h);
    info->idioSigma = 0.016;
    info->idioReversion = 1.0 / 150;
    info->cycleAmplitude = 0.12 * Unit(h2);
    const double price = Unit(h2 >> 11) < 0.85 ? LogUniform(h, 0.8, 60) : LogUniform(h, 60, 450);
    info->anchor = std::floor(price * info->priceDivisor + 0.5);
    info->tick = price >= 10 ? 10 : (price >= 1 ? 5 : 1);
    info->lotSize = price >= 50 ? 100 : (price >= 5 ? 500 : 2000);
    info->totalShares0 = std::floor(LogUniform(h3, 2e4, 2e6));
    info->floatShares = info->totalShares0 * 1e4 * (0.4 + 0.5 * Unit(h3 >> 30));
    info->turnoverRate = 0.0015 + 0.006 * Unit(h2 >> 40);
    info->hasEvents = true;
    return true;
  }

  // Shanghai and Shenzhen.
  const bool bond = (marketCode == "SH" && (InRange(n, 10000, 29999) || InRange(n, 110000, 139999))) ||
                    (marketCode == "SZ" && InRange(n, 100000, 149999));
  const bool fund = (marketCode == "SH" && InRange(n, 500000, 599999)) || (marketCode == "SZ" && InRange(n, 150000, 189999));
  const bool bShare = (marketCode == "SH" && InRange(n, 900000, 900999)) || (marketCode == "SZ" && InRange(n, 200000, 209999));
  const bool growth = (marketCode == "SH" && InRange(n, 688000, 689999)) || (marketCode == "SZ" && InRange(n, 300000, 309999));
  if (bond) {
    info->sort = Sort::kBond;
    info->limit = 0.1;
    const bool convertible = n >= 100000;
    info->beta = 0;
    info->idioSigma = convertible ? 0.006 : 0.0012;
    info->idioReversion = 1.0 / 60;
    info->cycleAmplitude = convertible ? 0.04 : 0.01;
    info->anchor = std::floor((convertible ? 100 + 25 * Unit(h) : 99 + 3 * Unit(h)) * info->priceDivisor + 0.5);
    info->floatShares = convertible ? LogUniform(h2, 2e5, 5e6) : LogUniform(h2, 5e4, 1e6);
    info->turnoverRate = convertible ? 0.08 : 0.02;
    info->lotSize = (record.volumeDivisor == 0 ? 1u : +record.volumeDivisor);
    return true;
  }
  if (fund) {
    info->sort = Sort::kFund;
    info->limit = 0.1;
    info->factor = ShareFactor();
    info->beta = 0.8 + 0.4 * Unit(h);
    info->idioSigma = 0.005;
    info->idioReversion = 1.0 / 120;
    info->cycleAmplitude = 0.05;
    info->anchor = std::floor(LogUniform(h2, 0.8, 4.5) * info->priceDivisor + 0.5);
    info->floatShares = LogUniform(h3, 3e8, 8e9);
    info->turnoverRate = 0.01 + 0.03 * Unit(h3 >> 24);
    info->lotSize = (record.volumeDivisor == 0 ? 1u : +record.volumeDivisor);
    return true;
  }
  info->sort = Sort::kStock;
  info->limit = growth ? 0.2 : 0.1;
  info->factor = ShareFactor();
  info->beta = (growth ? 0.9 : 0.6) + 0.6 * Unit(h);
  info->idioSigma = growth ? 0.022 : 0.017;
  info->idioReversion = 1.0 / 140;
  info->cycleAmplitude = 0.18 * Unit(h2 >> 5);
  info->hasEvents = true;
  info->lotSize = (record.volumeDivisor == 0 ? 1u : +record.volumeDivisor);
  double price;
  if (bShare) {
    price = marketCode == "SH" ? LogUniform(h, 0.35, 2) : LogUniform(h, 2, 14);
  } else if (growth) {
    price = Unit(h2 >> 13) < 0.85 ? LogUniform(h, 9, 80) : LogUniform(h, 80, 170);
  } else {
    price = Unit(h2 >> 13) < 0.9 ? LogUniform(h, 4, 48) : LogUniform(h, 48, 150);
  }
  info->anchor = std::max(10.0, std::floor(price * info->priceDivisor + 0.5));
  // Size: the 601 range and the lowest 600 codes hold the large companies.
  double low = 1.5e4, high = 4e5;
  if (InRange(n, 601000, 601999) || InRange(n, 600000, 600099)) {
    low = 2e5;
    high = 3e6;
  } else if (growth || bShare) {
    low = 6e3;
    high = 1.5e5;
  }
  info->totalShares0 = std::floor(LogUniform(h3, low, high));   // 10 000 shares
  info->floatShares = info->totalShares0 * 1e4 * (0.5 + 0.5 * Unit(h3 >> 30));
  // Small companies change hands faster than large ones.
  const double smallness = 1.0 - std::log(info->totalShares0 / 6e3) / std::log(3e6 / 6e3);
  info->turnoverRate = (0.003 + 0.02 * smallness) * (0.6 + 0.8 * Unit(h2 >> 40)) * (bShare ? 0.3 : 1.0);
  return true;
}

void IndexMembers(const std::vector<ModelMarket>& markets, const std::vector<std::vector<InstrumentInfo>>& infos,
                  std::vector<std::vector<InstrumentInfo>>* out) {
  for (std::size_t m = 0; m < markets.size(); ++m) {
    for (std::size_t i = 0; i < markets[m].instruments.size(); ++i) {
      InstrumentInfo& index = (*out)[m][i];
      if (index.sort != Sort::kIndex) continue;
      const IndexRule* rule = nullptr;
      for (const IndexRule& candidate : kIndexRules) {
        if (std::strcmp(markets[m].record.code, candidate.market) == 0 &&
            std::strcmp(markets[m].instruments[i].code, candidate.code) == 0) {
          rule = &candidate;
        }
      }
      struct Candidate {
        double size;
        int market;
        int index;
      };
      std::vector<Candidate> candidates;
      for (std::size_t mm = 0; mm < markets.size(); ++mm) {
        for (std::size_t j = 0; j < markets[mm].instruments.size(); ++j) {
          const InstrumentInfo& member = infos[mm][j];
          if (member.sort != Sort::kStock) continue;
          const bool eligible = rule != nullptr ? Eligible(rule->code, markets[mm].record.code, markets[mm].instruments[j].code)
                                                : mm == m;
          if (!eligible) continue;
          candidates.push_back({member.floatShares * member.anchor / member.priceDivisor, static_cast<int>(mm), static_cast<int>(j)});
        }
      }
      if (rule != nullptr && rule->top > 0) {
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.size > b.size; });
        const std::size_t skip = std::min<std::size_t>(static_cast<std::size_t>(rule->skip), candidates.size());
        candidates.erase(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(skip));
        if (candidates.size() > static_cast<std::size_t>(rule->top)) candidates.resize(static_cast<std::size_t>(rule->top));
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
          return a.market != b.market ? a.market < b.market : a.index < b.index;
        });
      }
      double betaSum = 0, weightSum = 0;
      for (const Candidate& candidate : candidates) {
        const InstrumentInfo& member = infos[static_cast<std::size_t>(candidate.market)][static_cast<std::size_t>(candidate.index)];
        index.members.push_back({candidate.market, candidate.index});
        index.weights.push_back(member.floatShares);
        index.factor = member.factor;
        betaSum += member.floatShares * member.beta;
        weightSum += member.floatShares;
      }
      // The shape its members share, for the intraday bars drawn from its day alone.
      index.beta = weightSum > 0 ? betaSum / weightSum : 0;
      index.idioSigma = 0.002;
    }
  }
}

}  // namespace detail

}  // namespace zuvo::model
