// The data of the keyword table: the drawing calls and line attributes, then the operators and
// punctuation, each with a help text in the form of the function table.
#include "formula/IndexKeywords.h"

#include "platform/text/Text.h"

const IndexFunctionEntry IndexKeywordTable[kKeywordCount] = {
    {"DRAWTEXT", 0, 3, 3, nullptr, 4,
     "输出文字。\n用法：DRAWTEXT(CON,P,T)\n参数：CON、P可为变量或常数，T为字符串。\n"
     "说明：当CON不为0时，在P处输出文字T。例如，DRAWTEXT(CLOSE/REF(CLOSE,1)>=1.1,LOW,'涨停')。"},
    {"DRAWICON", 0, 3, 3, nullptr, 4,
     "输出图标。\n用法：DRAWICON(CON,P,N)\n参数：CON、P可为变量或常数，N为1到14的图标编号。\n"
     "说明：当CON不为0时，在P处输出第N号图标。例如，DRAWICON(CROSS(MA(C,5),MA(C,10)),LOW,1)。"},
    {"DRAWBMP", 0, 3, 3, nullptr, 4,
     "输出图片。\n用法：DRAWBMP(CON,P,'文件名')\n参数：CON、P可为变量或常数，文件名为cfg\\Bmp目录下的位图文件。\n"
     "说明：当CON不为0时，在P处输出图片。例如，DRAWBMP(C>O,HIGH,'UP')。"},
    {"DRAWBKBMP", 0, 2, 2, nullptr, 4,
     "设置背景图片。\n用法：DRAWBKBMP(CON,'文件名')\n参数：CON可为变量或常数，文件名为cfg\\Bmp目录下的位图文件。\n"
     "说明：当最后一个可见周期的CON不为0时，以该图片作为指标窗口的背景。"},
    {"DRAWGBK", 0, 4, 4, nullptr, 4,
     "设置渐变背景色。\n用法：DRAWGBK(CON,C1,C2,D)\n参数：CON为条件，C1、C2为颜色值，D为0或1。\n"
     "说明：当最后一个可见周期的CON不为0时，背景由C1渐变到C2，D为0时从左到右，为1时从上到下。"},
    {"STICKLINE", 0, 5, 5, nullptr, 4,
     "绘制柱线。\n用法：STICKLINE(CON,P1,P2,W,E)\n参数：CON为条件，P1、P2为价格，W为宽度，E为0或1。\n"
     "说明：当CON不为0时，在P1和P2之间画柱线，W为4时与K线同宽，E不为0时为空心柱。"},
    {"DRAWKLINE", 0, 4, 4, nullptr, 4,
     "绘制K线。\n用法：DRAWKLINE(H,O,L,C)\n参数：H、O、L、C分别为最高价、开盘价、最低价和收盘价。\n"
     "说明：以指定的四个价格画K线。例如，DRAWKLINE(HIGH,OPEN,LOW,CLOSE)。"},
    {"ALIGN", 0, 0, 0, nullptr, 4,
     "水平对齐方式。\n用法：ALIGN0、ALIGN1或ALIGN2\n参数：0为左对齐，1为居中，2为右对齐。\n"
     "示例：DRAWTEXT(C>O,HIGH,'阳线'),ALIGN2;。"},
    {"VALIGN", 0, 0, 0, nullptr, 4,
     "垂直对齐方式。\n用法：VALIGN0、VALIGN1或VALIGN2\n参数：0为上对齐，1为居中，2为下对齐。\n"
     "示例：DRAWTEXT(C>O,HIGH,'阳线'),VALIGN2;。"},
    {"LINETHICK", 0, 0, 0, nullptr, 4,
     "输出线宽。\n用法：LINETHICKN\n参数：N为0到7的整数。\n示例：MA5:MA(CLOSE,5),LINETHICK2;。"},
    {"CIRCLEDOT", 0, 0, 0, nullptr, 4,
     "小圆圈线。\n用法：CIRCLEDOT\n参数：无。\n示例：MA5:MA(CLOSE,5),CIRCLEDOT;。"},
    {"COLORSTICK", 0, 0, 0, nullptr, 4,
     "阴阳颜色柱线。\n用法：COLORSTICK\n参数：无。\n说明：数值大于0时以上涨颜色、小于0时以下跌颜色画柱线。例如，MACD:(DIF-DEA)*2,COLORSTICK;。"},
    {"CROSSDOT", 0, 0, 0, nullptr, 4,
     "斜叉线。\n用法：CROSSDOT\n参数：无。\n示例：MA5:MA(CLOSE,5),CROSSDOT;。"},
    {"POINTDOT", 0, 0, 0, nullptr, 4,
     "点线。\n用法：POINTDOT\n参数：无。\n示例：MA5:MA(CLOSE,5),POINTDOT;。"},
    {"STICK", 0, 0, 0, nullptr, 4,
     "柱线。\n用法：STICK\n参数：无。\n说明：从0画到数值处的柱线。例如，VOL,STICK;。"},
    {"VOLSTICK", 0, 0, 0, nullptr, 4,
     "成交量柱线。\n用法：VOLSTICK\n参数：无。\n说明：以K线的阴阳颜色画成交量柱线。例如，VOL,VOLSTICK;。"},
    {"REFLINE", 0, 0, 0, nullptr, 4,
     "设定指标参考线。\n用法：REFLINE:A,B,C...\n参数：A、B、C等均为常数。\n示例：REFLINE:-100,0,100;。"},
    {"PRECIS", 0, 0, 0, nullptr, 4,
     "指定数值的输出精度（小数位数）。\n用法：PRECISN\n参数：N为0到6的整数。\n示例：MA5:MA(CLOSE,5),PRECIS2;。"},
    {"COLOR", 0, 0, 0, nullptr, 4,
     "指定指标线的颜色。\n用法：COLOR颜色名、COLORBBGGRR或COLORSYSCOLORN\n"
     "参数：颜色名如RED、GREEN、BLUE，BBGGRR为六位十六进制数，N为0到63的系统颜色号。\n"
     "示例：MA5:MA(CLOSE,5),COLORRED;。"},
    {"()", 0, 0, 0, nullptr, 9, "括号。\n用法：(X)\n参数：X为表达式。\n说明：括号内的表达式优先计算。例如，(H+L)/2。"},
    {"+", 0, 0, 0, nullptr, 9, "加（正）。\n用法：A+B 或 +A\n参数：A、B为变量或常数。\n说明：求A与B之和。例如，H+L。"},
    {"-", 0, 0, 0, nullptr, 9, "减（负）。\n用法：A-B 或 -A\n参数：A、B为变量或常数。\n说明：求A与B之差，或A的相反数。例如，H-L。"},
    {"*", 0, 0, 0, nullptr, 9, "乘。\n用法：A*B\n参数：A、B为变量或常数。\n说明：求A与B之积。例如，VOL*2。"},
    {"/", 0, 0, 0, nullptr, 9, "除。\n用法：A/B\n参数：A、B为变量或常数。\n说明：求A除以B的商。例如，(H+L)/2。"},
    {"<", 0, 0, 0, nullptr, 9, "小于。\n用法：A<B\n参数：A、B为变量或常数。\n说明：A小于B时返回1，否则返回0。例如，C<O。"},
    {">", 0, 0, 0, nullptr, 9, "大于。\n用法：A>B\n参数：A、B为变量或常数。\n说明：A大于B时返回1，否则返回0。例如，C>O。"},
    {"<=", 0, 0, 0, nullptr, 9, "小于等于。\n用法：A<=B\n参数：A、B为变量或常数。\n说明：A小于或等于B时返回1，否则返回0。"},
    {">=", 0, 0, 0, nullptr, 9, "大于等于。\n用法：A>=B\n参数：A、B为变量或常数。\n说明：A大于或等于B时返回1，否则返回0。"},
    {"=", 0, 0, 0, nullptr, 9, "相等。\n用法：A=B\n参数：A、B为变量或常数。\n说明：A等于B时返回1，否则返回0。"},
    {"<>", 0, 0, 0, nullptr, 9, "不等。\n用法：A<>B\n参数：A、B为变量或常数。\n说明：A不等于B时返回1，否则返回0。"},
    {"AND", 0, 0, 0, nullptr, 9, "逻辑与。\n用法：A AND B\n参数：A、B为条件。\n说明：A与B都成立时返回1，否则返回0。例如，C>O AND C>REF(C,1)。"},
    {"OR", 0, 0, 0, nullptr, 9, "逻辑或。\n用法：A OR B\n参数：A、B为条件。\n说明：A与B中有一个成立时返回1，否则返回0。例如，C>O OR C>REF(C,1)。"},
    {"{}", 0, 0, 0, nullptr, 9, "添加注释。\n用法：{注释}\n参数：注释为任意文字。\n说明：大括号之间的文字不参与计算。例如，MA5:MA(C,5);{5日均线}。"},
    {"\"\"", 0, 0, 0, nullptr, 9,
     "跨品种引用数据。\n用法：\"代码$数据\"\n参数：代码为品种代码，数据为行情函数名称，如CLOSE、VOL。\n"
     "示例：\"600000$CLOSE\"。"},
};

bool FindKeywordByName(const char* name, IndexFunctionEntry* out) {
  if (!name) return false;
  for (const IndexFunctionEntry& entry : IndexKeywordTable) {
    if (zuvo::platform::gbk::EqualsNoCase(entry.name, name)) {
      if (out) *out = entry;
      return true;
    }
  }
  return false;
}
