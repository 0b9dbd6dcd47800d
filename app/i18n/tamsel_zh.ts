<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>DataPanel</name>
    <message>
        <source>Edit cell</source>
        <translation>编辑单元格</translation>
    </message>
    <message>
        <source>Another file is being loaded.</source>
        <translation>正在加载另一个文件。</translation>
    </message>
    <message>
        <source>Reading %1 ...</source>
        <translation>正在读取 %1 ...</translation>
    </message>
    <message>
        <source>The window was closed.</source>
        <translation>窗口已关闭。</translation>
    </message>
    <message>
        <source>Cannot load %1: %2</source>
        <translation>无法加载 %1：%2</translation>
    </message>
    <message>
        <source>Cannot load %1: the file holds no data rows.</source>
        <translation>无法加载 %1：文件中没有数据行。</translation>
    </message>
    <message>
        <source>Cannot save %1: %2</source>
        <translation>无法保存 %1：%2</translation>
    </message>
    <message>
        <source>Load data</source>
        <translation>加载数据</translation>
    </message>
    <message>
        <source>Data files (*.csv *.tsv *.txt)</source>
        <translation>数据文件 (*.csv *.tsv *.txt)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <source>Save data</source>
        <translation>保存数据</translation>
    </message>
    <message>
        <source>Comma separated (*.csv)</source>
        <translation>逗号分隔 (*.csv)</translation>
    </message>
    <message>
        <source>Tab separated (*.tsv *.txt)</source>
        <translation>制表符分隔 (*.tsv *.txt)</translation>
    </message>
</context>
<context>
    <name>PlotPanel</name>
    <message>
        <source>Choose the X and Y columns on the data tab first.</source>
        <translation>请先在输入页选择X列和Y列。</translation>
    </message>
    <message>
        <source>Columns %1 and %2 hold no pair of numbers to plot.</source>
        <translation>第 %1 列和第 %2 列中没有可绘制的数值对。</translation>
    </message>
    <message>
        <source>%1 points.</source>
        <translation>%1 个数据点。</translation>
    </message>
    <message>
        <source>%1 points; %2 rows without two numbers were left out.</source>
        <translation>%1 个数据点；%2 行缺少两个数值，未绘制。</translation>
    </message>
    <message>
        <source>There is no fitted curve yet: compute the coefficients on the fit tab first.</source>
        <translation>尚无拟合曲线：请先在输出页计算系数。</translation>
    </message>
    <message>
        <source>The curve needs data with at least two different X values.</source>
        <translation>绘制曲线需要至少两个不同的X值。</translation>
    </message>
    <message>
        <source>Curve drawn in %1 steps, the most that are drawn.</source>
        <translation>曲线按 %1 步绘制，已达上限。</translation>
    </message>
    <message>
        <source>Curve drawn in %1 steps.</source>
        <translation>曲线按 %1 步绘制。</translation>
    </message>
    <message>
        <source>Cannot save %1: give the file a suffix (.png, .svg or .pdf).</source>
        <translation>无法保存 %1：请给出文件后缀（.png、.svg 或 .pdf）。</translation>
    </message>
    <message>
        <source>Cannot save %1: unknown image type or the file cannot be written.</source>
        <translation>无法保存 %1：未知的图片类型或文件无法写入。</translation>
    </message>
    <message>
        <source>Save plot</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <source>Plot size</source>
        <translation>绘图大小</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>高度</translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation>PNG 图片 (*.png)</translation>
    </message>
    <message>
        <source>SVG drawing (*.svg)</source>
        <translation>SVG 矢量图 (*.svg)</translation>
    </message>
    <message>
        <source>PDF document (*.pdf)</source>
        <translation>PDF 文档 (*.pdf)</translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation>已保存 %1。</translation>
    </message>
</context>
</TS>
