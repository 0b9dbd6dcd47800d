<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Batch</name>
    <message>
        <source>cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>not enough memory to fit this file.</source>
        <translation>内存不足，无法拟合此文件。</translation>
    </message>
    <message>
        <source>the file holds no data rows.</source>
        <translation>文件中没有数据行。</translation>
    </message>
    <message>
        <source>cannot make the folder %1.</source>
        <translation>无法创建文件夹 %1。</translation>
    </message>
    <message>
        <source>standard output could not be written.</source>
        <translation>无法写入标准输出。</translation>
    </message>
    <message>
        <source>Models (--model):
  poly:N       polynomial of degree N (linear is poly:1)
  exp          y = a·e^(bx)
  expbase      y = a·b^x
  log          y = a + b·ln x
  power        y = a·x^b
  EXPRESSION   a custom model in x, e.g. &quot;a*exp(-b*x)+c&quot;
</source>
        <translation>模型（--model）：
  poly:N       N 次多项式（linear 即 poly:1）
  exp          y = a·e^(bx)
  expbase      y = a·b^x
  log          y = a + b·ln x
  power        y = a·x^b
  EXPRESSION   关于 x 的自定义模型，例如 &quot;a*exp(-b*x)+c&quot;
</translation>
    </message>
    <message>
        <source>Columns (--x, --y, --sigma) are given by their 1-based position (a whole number)
or by the text of their header cell. Cells holding a formula (a text starting
with &quot;=&quot;) are not evaluated: their rows are skipped and named.
</source>
        <translation>列（--x、--y、--sigma）用从 1 起的位置（整数）或表头单元格的文字指定。
含公式的单元格（以 &quot;=&quot; 开头的文字）不会计算：其所在行被跳过并列出。
</translation>
    </message>
    <message>
        <source>Exit codes:
  0   every file gave a sound fit
  1   every file gave a fit, some of them doubtful
  2   some file gave no fit
  64  the command line is wrong; nothing was fitted
  73  the results could not be written
</source>
        <translation>退出码：
  0   每个文件都得到可靠的拟合
  1   每个文件都得到拟合，其中有些存疑
  2   有文件未能拟合
  64  命令行有误；未拟合任何文件
  73  无法写出结果
</translation>
    </message>
    <message>
        <source>Try &quot;tamsel fit --help&quot; for the options.</source>
        <translation>请用 &quot;tamsel fit --help&quot; 查看各选项。</translation>
    </message>
    <message>
        <source>--model is empty: give poly:N, exp, expbase, log, power or an expression in x.</source>
        <translation>--model 为空：请给出 poly:N、exp、expbase、log、power 或关于 x 的表达式。</translation>
    </message>
    <message>
        <source>--model %1: give the polynomial&apos;s degree from 1 to %2, e.g. poly:3.</source>
        <translation>--model %1：请给出 1 到 %2 的多项式次数，例如 poly:3。</translation>
    </message>
    <message>
        <source>Fits one model to the data of every FILE, with no window, and writes one result per file (JSON lines by default) to standard output or into a folder.</source>
        <translation>用同一个模型拟合每个 FILE 的数据，不打开窗口，每个文件写出一个结果（默认为 JSON 行），写到标准输出或一个文件夹中。</translation>
    </message>
    <message>
        <source>Data files (CSV, TSV, blank separated).</source>
        <translation>数据文件（CSV、TSV、空白分隔）。</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>显示本帮助。</translation>
    </message>
    <message>
        <source>The column of x.</source>
        <translation>x 所在的列。</translation>
    </message>
    <message>
        <source>The column of y.</source>
        <translation>y 所在的列。</translation>
    </message>
    <message>
        <source>The column of the standard deviations of y (weights).</source>
        <translation>y 的标准差所在的列（权重）。</translation>
    </message>
    <message>
        <source>Only the ratios of the σ column count; the errors are scaled by the fit&apos;s scatter.</source>
        <translation>只取 σ 列的比值；误差按拟合的离散程度缩放。</translation>
    </message>
    <message>
        <source>The model (see below).</source>
        <translation>模型（见下文）。</translation>
    </message>
    <message>
        <source>Fix the model&apos;s value at its anchor point (x = 0, or x = 1 for log and power) to V.</source>
        <translation>将模型在锚点（x = 0；log 和 power 为 x = 1）的值固定为 V。</translation>
    </message>
    <message>
        <source>Write JSON lines, one per file (the default).</source>
        <translation>写出 JSON 行，每个文件一行（默认）。</translation>
    </message>
    <message>
        <source>Write a CSV table with a row per file (with --out: each file&apos;s CSV report).</source>
        <translation>写出一个 CSV 表，每个文件一行（与 --out 同用时：每个文件的 CSV 报告）。</translation>
    </message>
    <message>
        <source>Write each file&apos;s report in Markdown.</source>
        <translation>以 Markdown 写出每个文件的报告。</translation>
    </message>
    <message>
        <source>Write one report per file into DIR (NAME.fit.json, .csv or .md) instead of standard output.</source>
        <translation>将每个文件的报告写入 DIR（NAME.fit.json、.csv 或 .md），而不是标准输出。</translation>
    </message>
    <message>
        <source>Fit N files at the same time (default: the %1 cores of this machine).</source>
        <translation>同时拟合 N 个文件（默认：本机的 %1 个核心）。</translation>
    </message>
    <message>
        <source>The language of the messages and reports: en (the default) or zh.</source>
        <translation>消息和报告的语言：en（默认）或 zh。</translation>
    </message>
    <message>
        <source>no data file given.</source>
        <translation>未给出数据文件。</translation>
    </message>
    <message>
        <source>--%1 is missing.</source>
        <translation>缺少 --%1。</translation>
    </message>
    <message>
        <source>--x and --y need a column: its position or its header.</source>
        <translation>--x 和 --y 需要指定一列：其位置或表头。</translation>
    </message>
    <message>
        <source>--x and --y name the same column (%1): a fit of a column against itself is y = x.</source>
        <translation>--x 和 --y 指定了同一列（%1）：一列对自身的拟合就是 y = x。</translation>
    </message>
    <message>
        <source>--sigma needs a column: its position or its header.</source>
        <translation>--sigma 需要指定一列：其位置或表头。</translation>
    </message>
    <message>
        <source>--relative-sigma needs a σ column (--sigma).</source>
        <translation>--relative-sigma 需要 σ 列（--sigma）。</translation>
    </message>
    <message>
        <source>--intercept: a custom expression has no fixed intercept; write the value into the expression instead.</source>
        <translation>--intercept：自定义表达式没有固定截距；请直接把数值写进表达式。</translation>
    </message>
    <message>
        <source>--intercept: &quot;%1&quot; is not a finite number.</source>
        <translation>--intercept：&quot;%1&quot; 不是有限数。</translation>
    </message>
    <message>
        <source>choose one of --json, --csv and --markdown.</source>
        <translation>请在 --json、--csv 和 --markdown 中只选一个。</translation>
    </message>
    <message>
        <source>--out needs a folder.</source>
        <translation>--out 需要一个文件夹。</translation>
    </message>
    <message>
        <source>--jobs: &quot;%1&quot; is not a whole number of at least 1.</source>
        <translation>--jobs：&quot;%1&quot; 不是不小于 1 的整数。</translation>
    </message>
    <message>
        <source>--lang: unknown language %1 (use en or zh).</source>
        <translation>--lang：未知语言 %1（请用 en 或 zh）。</translation>
    </message>
    <message>
        <source>the settings are not valid</source>
        <translation>设置无效</translation>
    </message>
    <message>
        <source>too few points</source>
        <translation>数据点太少</translation>
    </message>
    <message>
        <source>rank deficiency, the data cannot determine the coefficients</source>
        <translation>秩亏，数据无法确定这些系数</translation>
    </message>
    <message>
        <source>bad custom expression</source>
        <translation>自定义表达式有误</translation>
    </message>
    <message>
        <source>no convergence</source>
        <translation>迭代不收敛</translation>
    </message>
    <message>
        <source>no solution</source>
        <translation>无解</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>no column &quot;%1&quot;: the file has no header row; give the column&apos;s position (1 to %2).</source>
        <translation>没有列 &quot;%1&quot;：文件没有表头行；请给出列的位置（1 到 %2）。</translation>
    </message>
    <message>
        <source>no column &quot;%1&quot;; the header is %2.</source>
        <translation>没有列 &quot;%1&quot;；表头为 %2。</translation>
    </message>
    <message>
        <source>column %1 is not in the file, which has %2 columns.</source>
        <translation>文件中没有第 %1 列，文件共有 %2 列。</translation>
    </message>
    <message>
        <source>%1 columns are named &quot;%2&quot; (columns %3); give the column&apos;s position.</source>
        <translation>有 %1 列名为 &quot;%2&quot;（第 %3 列）；请给出列的位置。</translation>
    </message>
    <message>
        <source>--x %1 and --y %2 are the same column (%3) in this file.</source>
        <translation>在此文件中 --x %1 和 --y %2 是同一列（%3）。</translation>
    </message>
    <message>
        <source>no usable rows: no row holds numbers in both the x and the y column (%1 rows skipped).</source>
        <translation>没有可用的行：没有一行在 x 列和 y 列中都是数值（跳过 %1 行）。</translation>
    </message>
    <message>
        <source>The batch command does not evaluate formulas; rows skipped for a formula in a chosen column: %1.</source>
        <translation>批处理命令不计算公式；因所选列中有公式而跳过的行：%1。</translation>
    </message>
    <message>
        <source>rows skipped: %1; the first: %2</source>
        <translation>跳过的行：%1；第一行：%2</translation>
    </message>
    <message>
        <source>row %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>Fit failed:</source>
        <translation>拟合失败：</translation>
    </message>
    <message>
        <source>doubtful fit: %1</source>
        <translation>拟合存疑：%1</translation>
    </message>
    <message>
        <source>not enough memory to write the results of this file.</source>
        <translation>内存不足，无法写出此文件的结果。</translation>
    </message>
    <message>
        <source>the fit stopped: %1</source>
        <translation>拟合中止：%1</translation>
    </message>
    <message>
        <source>the model %1: %2</source>
        <translation>模型 %1：%2</translation>
    </message>
    <message>
        <source>Settings of a custom model&apos;s parameters: starts, bounds, fixed values, e.g. &quot;b1=500, b2=1e-4 [0, 1], c==0&quot;.</source>
        <translation>自定义模型参数的设置：初值、边界、固定值，例如 &quot;b1=500, b2=1e-4 [0, 1], c==0&quot;。</translation>
    </message>
    <message>
        <source>--start: parameter settings apply to custom expressions only.</source>
        <translation>--start：参数设置只适用于自定义表达式。</translation>
    </message>
    <message>
        <source>Starts estimated from the data for this model of the library: %1 (the fit also searched on its own and kept the better result).</source>
        <translation>已根据数据为此模型库模型估计初值：%1（拟合也自行搜索，并保留了较好的结果）。</translation>
    </message>
</context>
<context>
    <name>CleverTableWidget</name>
    <message>
        <source>Edit %1%2</source>
        <translation>编辑 %1%2</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>加载</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Name columns</source>
        <translation>命名列</translation>
    </message>
    <message>
        <source>Insert row</source>
        <translation>插入行</translation>
    </message>
    <message>
        <source>Remove row</source>
        <translation>删除行</translation>
    </message>
    <message>
        <source>Insert column</source>
        <translation>插入列</translation>
    </message>
    <message>
        <source>Remove column</source>
        <translation>删除列</translation>
    </message>
    <message>
        <source>Insert rows above</source>
        <translation>在上方插入行</translation>
    </message>
    <message>
        <source>Insert rows below</source>
        <translation>在下方插入行</translation>
    </message>
    <message>
        <source>Remove rows</source>
        <translation>删除行</translation>
    </message>
    <message>
        <source>Insert columns left</source>
        <translation>在左侧插入列</translation>
    </message>
    <message>
        <source>Insert columns right</source>
        <translation>在右侧插入列</translation>
    </message>
    <message>
        <source>Remove columns</source>
        <translation>删除列</translation>
    </message>
    <message>
        <source>Add row</source>
        <translation>添加行</translation>
    </message>
    <message>
        <source>Add column</source>
        <translation>添加列</translation>
    </message>
    <message numerus="yes">
        <source>Insert %n rows</source>
        <translation>
            <numerusform>插入 %n 行</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Remove %n rows</source>
        <translation>
            <numerusform>删除 %n 行</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Insert %n columns</source>
        <translation>
            <numerusform>插入 %n 列</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Add %n columns</source>
        <translation>
            <numerusform>添加 %n 列</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Remove %n columns</source>
        <translation>
            <numerusform>删除 %n 列</numerusform>
        </translation>
    </message>
</context>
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
    <message>
        <source>Reading %1 …</source>
        <translation>正在读取 %1 …</translation>
    </message>
    <message>
        <source>Loading %1 was cancelled; the table is as it was.</source>
        <translation>已取消加载 %1；表格保持原样。</translation>
    </message>
    <message>
        <source>Cannot load %1: there is not enough memory for a table of this size.</source>
        <translation>无法加载 %1：内存不足，无法容纳这么大的表格。</translation>
    </message>
    <message>
        <source>Loaded %1: %2 rows, %3 columns.</source>
        <translation>已加载 %1：%2 行，%3 列。</translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation>已保存 %1。</translation>
    </message>
    <message>
        <source>X and Y are the same column (%1): choose two different columns to fit or plot.</source>
        <translation>X 和 Y 是同一列（%1）：请选择两个不同的列来拟合或绘图。</translation>
    </message>
    <message>
        <source>Data files (*.csv *.tsv *.txt *.dat)</source>
        <translation>数据文件 (*.csv *.tsv *.txt *.dat)</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>Clear the list</source>
        <translation>清空列表</translation>
    </message>
    <message>
        <source>%1 no longer exists.</source>
        <translation>%1 已不存在。</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>最近</translation>
    </message>
    <message>
        <source>Load a file opened or saved lately</source>
        <translation>加载最近打开或保存的文件</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>The column of the standard deviations of Y: weights of the fit, error bars of the plot. Every σ must be positive.</source>
        <translation>Y 的标准差所在的列：用作拟合的权重和图中的误差棒。每个 σ 都必须为正数。</translation>
    </message>
    <message>
        <source>absolute</source>
        <translation>绝对</translation>
    </message>
    <message>
        <source>relative</source>
        <translation>相对</translation>
    </message>
    <message>
        <source>Absolute: σ in the units of Y; the parameter errors follow from σ alone. Relative: only the ratios of σ count; the errors are scaled by the scatter of the fit.</source>
        <translation>绝对：σ 的单位与 Y 相同，参数误差只由 σ 决定。相对：只有 σ 之间的比例有意义，误差按拟合的离散程度缩放。</translation>
    </message>
    <message>
        <source>σ is taken from the X or Y column (%1): choose the column of the standard deviations.</source>
        <translation>σ 取自 X 或 Y 列（%1）：请选择标准差所在的列。</translation>
    </message>
    <message>
        <source>Cannot load %1: the table holds at most %2 cells.</source>
        <translation>无法加载 %1：表格最多只能容纳 %2 个单元格。</translation>
    </message>
    <message>
        <source>Filling the table …</source>
        <translation>正在填充表格 …</translation>
    </message>
    <message>
        <source>Load %1</source>
        <translation>加载 %1</translation>
    </message>
    <message>
        <source>σ</source>
        <translation>σ(列)</translation>
    </message>
    <message>
        <source>The column of the standard deviations of Y</source>
        <translation>Y 的标准差所在的列</translation>
    </message>
    <message>
        <source>The table now has %1 columns.</source>
        <translation>表格现在有 %1 列。</translation>
    </message>
</context>
<context>
    <name>FitPanel</name>
    <message>
        <source>the settings are not valid</source>
        <translation>设置无效</translation>
    </message>
    <message>
        <source>too few points</source>
        <translation>数据点太少</translation>
    </message>
    <message>
        <source>rank deficiency, the data cannot determine the coefficients</source>
        <translation>秩亏，数据无法确定这些系数</translation>
    </message>
    <message>
        <source>bad custom expression</source>
        <translation>自定义表达式有误</translation>
    </message>
    <message>
        <source>no convergence</source>
        <translation>迭代不收敛</translation>
    </message>
    <message>
        <source>no solution</source>
        <translation>无解</translation>
    </message>
    <message>
        <source>choose a function type.</source>
        <translation>请选择函数类型。</translation>
    </message>
    <message>
        <source>bad custom expression: enter an expression in x, e.g. a1*x+exp(b*x)-c^x.</source>
        <translation>自定义表达式有误：请输入关于 x 的表达式，例如 a1*x+exp(b*x)-c^x。</translation>
    </message>
    <message>
        <source>A custom expression has no fixed intercept: the intercept setting was not used.</source>
        <translation>自定义表达式没有固定截距：截距设置未被使用。</translation>
    </message>
    <message>
        <source>bad intercept: &quot;%1&quot; is not a finite number.</source>
        <translation>截距有误：“%1”不是有限数值。</translation>
    </message>
    <message>
        <source>no usable rows: the chosen X or Y column is not in the table.</source>
        <translation>没有可用的行：所选的 X 列或 Y 列不在表格中。</translation>
    </message>
    <message>
        <source>X and Y are the same column (%1): choose two different columns on the data tab.</source>
        <translation>X 和 Y 是同一列（%1）：请在输入页选择两个不同的列。</translation>
    </message>
    <message>
        <source>no usable rows: no row holds numbers in both the X and the Y column (%1 rows skipped).</source>
        <translation>没有可用的行：没有一行在 X 列和 Y 列中都是数值（跳过 %1 行）。</translation>
    </message>
    <message>
        <source>Fitting…</source>
        <translation>正在拟合…</translation>
    </message>
    <message>
        <source>Fit failed: %1</source>
        <translation>拟合失败：%1</translation>
    </message>
    <message>
        <source>n/a</source>
        <translation>无</translation>
    </message>
    <message>
        <source>No fit yet: compute the coefficients first.</source>
        <translation>尚无拟合：请先计算系数。</translation>
    </message>
    <message>
        <source>Enter an X value.</source>
        <translation>请输入 X 值。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a finite number.</source>
        <translation>“%1”不是有限数值。</translation>
    </message>
    <message>
        <source>The fitted function has no finite value at x=%1.</source>
        <translation>拟合函数在 x=%1 处没有有限值。</translation>
    </message>
    <message>
        <source>Enter a Y value.</source>
        <translation>请输入 Y 值。</translation>
    </message>
    <message>
        <source>The fitted function is constant: every x in the data range gives y=%1.</source>
        <translation>拟合函数为常数：数据范围内的每个 x 都给出 y=%1。</translation>
    </message>
    <message>
        <source>No x in the data range [%1, %2] gives y=%3.</source>
        <translation>数据范围 [%1, %2] 内没有 x 使 y=%3。</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>there is no data to fit.</source>
        <translation>没有可拟合的数据。</translation>
    </message>
    <message>
        <source>the fit was cancelled.</source>
        <translation>拟合已取消。</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Copy the coefficient table or the equation</source>
        <translation>复制系数表或方程</translation>
    </message>
    <message>
        <source>Coefficient table (tab-separated, for spreadsheets)</source>
        <translation>系数表（制表符分隔，可粘贴到电子表格）</translation>
    </message>
    <message>
        <source>Equation as a formula</source>
        <translation>方程（公式形式）</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Save the report as a file</source>
        <translation>将报告保存为文件</translation>
    </message>
    <message>
        <source>CSV…</source>
        <translation>CSV…</translation>
    </message>
    <message>
        <source>Markdown…</source>
        <translation>Markdown…</translation>
    </message>
    <message>
        <source>JSON…</source>
        <translation>JSON…</translation>
    </message>
    <message>
        <source>There is no fit to export yet.</source>
        <translation>尚无可导出的拟合结果。</translation>
    </message>
    <message>
        <source>Cannot save %1: %2</source>
        <translation>无法保存 %1：%2</translation>
    </message>
    <message>
        <source>JSON files (*.json)</source>
        <translation>JSON 文件 (*.json)</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV 文件 (*.csv)</translation>
    </message>
    <message>
        <source>Markdown files (*.md)</source>
        <translation>Markdown 文件 (*.md)</translation>
    </message>
    <message>
        <source>Export the fit report</source>
        <translation>导出拟合报告</translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation>已保存 %1。</translation>
    </message>
    <message>
        <source>no points left: all %1 points are set aside on the plot.</source>
        <translation>没有剩余的点：全部 %1 个点都已在绘图中排除。</translation>
    </message>
    <message>
        <source>Models</source>
        <translation>模型库</translation>
    </message>
    <message>
        <source>Fill in a common model as a custom expression</source>
        <translation>填入一个常用模型作为自定义表达式</translation>
    </message>
    <message>
        <source>Compare models…</source>
        <translation>比较模型…</translation>
    </message>
    <message>
        <source>Fit several models to the same data and rank them by AICc</source>
        <translation>用同一组数据拟合多个模型，并按 AICc 排序</translation>
    </message>
    <message>
        <source>Comparing models…</source>
        <translation>正在比较模型…</translation>
    </message>
    <message>
        <source>The comparison was cancelled.</source>
        <translation>比较已取消。</translation>
    </message>
    <message>
        <source>To table</source>
        <translation>写入表格</translation>
    </message>
    <message>
        <source>Add the fitted values and the residuals as two new columns of the input table</source>
        <translation>将拟合值和残差作为两个新列添加到输入表格</translation>
    </message>
    <message>
        <source>There is no fit to add to the table yet.</source>
        <translation>尚无可写入表格的拟合结果。</translation>
    </message>
    <message>
        <source>The table has changed since this fit, so its values could land on other rows: fit again, then add them.</source>
        <translation>此次拟合后表格已更改，数值可能落到其他行：请重新拟合后再添加。</translation>
    </message>
    <message>
        <source>fitted %1</source>
        <translation>%1 拟合值</translation>
    </message>
    <message>
        <source>residual %1</source>
        <translation>%1 残差</translation>
    </message>
    <message>
        <source>Add fitted values and residuals</source>
        <translation>添加拟合值和残差</translation>
    </message>
    <message>
        <source>The table could not take two more columns.</source>
        <translation>表格无法再增加两列。</translation>
    </message>
    <message>
        <source>Added columns %1 (fitted values) and %2 (residuals).</source>
        <translation>已添加第 %1 列（拟合值）和第 %2 列（残差）。</translation>
    </message>
    <message>
        <source>Parameters…</source>
        <translation>参数…</translation>
    </message>
    <message>
        <source>Start values, bounds and fixed parameters of the custom model</source>
        <translation>自定义模型的初值、边界和固定参数</translation>
    </message>
    <message>
        <source>Enter a custom expression with parameters first, e.g. a*exp(-b*x)+c.</source>
        <translation>请先输入带参数的自定义表达式，例如 a*exp(-b*x)+c。</translation>
    </message>
    <message>
        <source>The settings after the expression could not be read (%1); OK replaces them.</source>
        <translation>无法读取表达式后的参数设置（%1）；按“确定”将替换它们。</translation>
    </message>
    <message>
        <source>Starts estimated from the data for this model of the library: %1 (the fit also searched on its own and kept the better result).</source>
        <translation>已根据数据为此模型库模型估计初值：%1（拟合也自行搜索，并保留了较好的结果）。</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>a failed fit&apos;s cause, then the engine&apos;s message</comment>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>The fitted function has no finite value at the data&apos;s x.</source>
        <translation>拟合函数在数据的 x 处没有有限值。</translation>
    </message>
</context>
<context>
    <name>FitReport</name>
    <message>
        <source>row %1: x = %2 is not positive</source>
        <translation>第 %1 行：x = %2 不是正数</translation>
    </message>
    <message>
        <source>adjusted r^2</source>
        <translation>调整后 r^2</translation>
    </message>
    <message>
        <source>RMSE</source>
        <translation>均方根误差 RMSE</translation>
    </message>
    <message>
        <source>residual standard error</source>
        <translation>残差标准误差</translation>
    </message>
    <message>
        <source>sum of squared residuals</source>
        <translation>残差平方和</translation>
    </message>
    <message>
        <source>log-likelihood</source>
        <translation>对数似然</translation>
    </message>
    <message>
        <source>AIC</source>
        <translation>AIC</translation>
    </message>
    <message>
        <source>AICc</source>
        <translation>AICc</translation>
    </message>
    <message>
        <source>BIC</source>
        <translation>BIC</translation>
    </message>
    <message>
        <source>polynomial of degree %1</source>
        <translation>%1 次多项式</translation>
    </message>
    <message>
        <source>exponential y = a·e^(bx)</source>
        <translation>指数 y = a·e^(bx)</translation>
    </message>
    <message>
        <source>exponential y = a·b^x</source>
        <translation>指数 y = a·b^x</translation>
    </message>
    <message>
        <source>logarithmic y = a + b·ln x</source>
        <translation>对数 y = a + b·ln x</translation>
    </message>
    <message>
        <source>power y = a·x^b</source>
        <translation>乘幂 y = a·x^b</translation>
    </message>
    <message>
        <source>custom y = %1</source>
        <translation>自定义 y = %1</translation>
    </message>
    <message>
        <source>x = %1, y = %2</source>
        <translation>x = %1，y = %2</translation>
    </message>
    <message>
        <source>, σ = %1 (absolute)</source>
        <translation>，σ = %1（绝对）</translation>
    </message>
    <message>
        <source>, σ = %1 (relative)</source>
        <translation>，σ = %1（相对）</translation>
    </message>
    <message>
        <source>The table and the text below still show the previous fit.</source>
        <translation>表格和下方文字仍显示上一次的拟合结果。</translation>
    </message>
    <message>
        <source>n/a</source>
        <translation>无</translation>
    </message>
    <message>
        <source>The fit settings have changed since this fit; they apply at the next fit.</source>
        <translation>此次拟合后设置已更改；将在下次拟合时生效。</translation>
    </message>
    <message>
        <source>Doubtful fit: the result may not be the best fit, or its coefficients may mean less than they seem.</source>
        <translation>拟合结果存疑：它可能不是最佳拟合，或其系数的意义不如看上去可靠。</translation>
    </message>
    <message>
        <source>What to try:</source>
        <translation>可以尝试：</translation>
    </message>
    <message>
        <source>%1 is not defined: every y equals the reference value.</source>
        <translation>%1 无定义：所有 y 都等于参考值。</translation>
    </message>
    <message>
        <source>coefficient</source>
        <translation>系数</translation>
    </message>
    <message>
        <source>value</source>
        <translation>数值</translation>
    </message>
    <message>
        <source>standard error</source>
        <translation>标准误差</translation>
    </message>
    <message>
        <source>95% confidence interval</source>
        <translation>95% 置信区间</translation>
    </message>
    <message>
        <source>fixed</source>
        <translation>固定</translation>
    </message>
    <message>
        <source>model: %1</source>
        <translation>模型：%1</translation>
    </message>
    <message>
        <source>how the fit ended: %1, after %2 iterations</source>
        <translation>拟合结束方式：%1，迭代 %2 次</translation>
    </message>
    <message>
        <source>how the fit ended: %1</source>
        <translation>拟合结束方式：%1</translation>
    </message>
    <message>
        <source>data: typed into the table</source>
        <translation>数据：在表格中输入</translation>
    </message>
    <message>
        <source>data file: %1</source>
        <translation>数据文件：%1</translation>
    </message>
    <message>
        <source>columns: %1</source>
        <translation>数据列：%1</translation>
    </message>
    <message>
        <source>points used: %1, outside the model&apos;s domain: %2, rows skipped: %3</source>
        <translation>使用的点：%1，超出模型定义域：%2，跳过的行：%3</translation>
    </message>
    <message>
        <source>… and %1 more skipped rows</source>
        <translation>… 另有 %1 行被跳过</translation>
    </message>
    <message>
        <source>… and %1 more rows outside the model&apos;s domain</source>
        <translation>… 另有 %1 行超出模型定义域</translation>
    </message>
    <message>
        <source>points left out of the starting estimate (y of the other sign): %1</source>
        <translation>未用于初值估计的点（y 符号相反）：%1</translation>
    </message>
    <message>
        <source>correlations of the coefficients</source>
        <translation>系数的相关系数</translation>
    </message>
    <message>
        <source>covariance of the coefficients</source>
        <translation>系数的协方差</translation>
    </message>
    <message>
        <source>x is not positive</source>
        <translation>x 不是正数</translation>
    </message>
    <message>
        <source>Fit report</source>
        <translation>拟合报告</translation>
    </message>
    <message>
        <source>Doubtful fit</source>
        <translation>拟合结果存疑</translation>
    </message>
    <message>
        <source>quantity</source>
        <translation>项目</translation>
    </message>
    <message>
        <source>model</source>
        <translation>模型</translation>
    </message>
    <message>
        <source>data file</source>
        <translation>数据文件</translation>
    </message>
    <message>
        <source>typed into the table</source>
        <translation>在表格中输入</translation>
    </message>
    <message>
        <source>columns</source>
        <translation>数据列</translation>
    </message>
    <message>
        <source>points used</source>
        <translation>使用的点</translation>
    </message>
    <message>
        <source>rows skipped</source>
        <translation>跳过的行</translation>
    </message>
    <message>
        <source>outside the model&apos;s domain</source>
        <translation>超出模型定义域</translation>
    </message>
    <message>
        <source>how the fit ended</source>
        <translation>拟合结束方式</translation>
    </message>
    <message>
        <source>iterations</source>
        <translation>迭代次数</translation>
    </message>
    <message>
        <source>95% lower</source>
        <translation>95% 下限</translation>
    </message>
    <message>
        <source>95% upper</source>
        <translation>95% 上限</translation>
    </message>
    <message>
        <source>Correlations</source>
        <translation>相关系数</translation>
    </message>
    <message>
        <source>Covariance</source>
        <translation>协方差</translation>
    </message>
    <message>
        <source>Rows left out</source>
        <translation>未使用的行</translation>
    </message>
    <message>
        <source>… and further rows, counted above</source>
        <translation>… 以及更多的行，数量见上</translation>
    </message>
    <message>
        <source>As a formula:</source>
        <translation>公式形式：</translation>
    </message>
    <message>
        <source>row %1: (%2, %3) set aside</source>
        <translation>第 %1 行：(%2, %3) 已排除</translation>
    </message>
    <message>
        <source>points set aside on the plot: %1</source>
        <translation>在绘图中排除的点：%1</translation>
    </message>
    <message>
        <source>… and %1 more points set aside</source>
        <translation>… 另有 %1 个点已排除</translation>
    </message>
    <message>
        <source>set aside on the plot</source>
        <translation>在绘图中排除</translation>
    </message>
    <message>
        <source>weighted by σ: the sums, RMSE, r² and the criteria are those of the weighted residuals (y − f(x))/σ</source>
        <translation>按 σ 加权：平方和、RMSE、r² 和信息准则均基于加权残差 (y − f(x))/σ</translation>
    </message>
    <message>
        <source>%1 of the model library: y = %2</source>
        <translation>模型库中的%1：y = %2</translation>
    </message>
    <message>
        <source>The data have changed since this fit (the table or the columns chosen); the report shows them as they were at the press of the fit button.</source>
        <translation>此次拟合后数据已更改（表格或所选的列）；报告显示的是按下拟合按钮时的数据。</translation>
    </message>
    <message>
        <source>%1 is not shown: the sums of squares left the range of numbers.</source>
        <translation>%1 未显示：平方和超出了数值范围。</translation>
    </message>
</context>
<context>
    <name>ModelComparisonDialog</name>
    <message>
        <source>Fitting the models…</source>
        <translation>正在拟合各模型…</translation>
    </message>
    <message>
        <source>doubtful: %1</source>
        <translation>存疑：%1</translation>
    </message>
    <message>
        <source>not comparable: fitted to %1 of %2 points; %3</source>
        <translation>不可比较：只拟合了 %2 个点中的 %1 个；%3</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>失败：%1</translation>
    </message>
    <message>
        <source>No model has a likelihood to rank by (each passes through every point); they are listed by RMSE.</source>
        <translation>没有模型具有可用于排序的似然（每个模型都经过所有点）；按 RMSE 排列。</translation>
    </message>
    <message>
        <source>Fitted to %1 points and ranked by %2: lower is better; a difference of more than about 2 is worth noting, more than 10 is strong. The weight is each model&apos;s share of the evidence.</source>
        <translation>拟合了 %1 个点，按 %2 排序：越小越好；差值超过约 2 值得注意，超过 10 则差异显著。权重是各模型所占的证据份额。</translation>
    </message>
    <message>
        <source>AIC rather than AICc: some model leaves too few points for the correction.</source>
        <translation>使用 AIC 而非 AICc：某些模型剩余的点太少，无法进行修正。</translation>
    </message>
    <message>
        <source>Compare models</source>
        <translation>比较模型</translation>
    </message>
    <message>
        <source>Tick the models to fit to the data of the fit tab (the same points, with the points set aside on the plot left out), then compare them.</source>
        <translation>勾选要拟合到输出页数据的模型（使用相同的点，不含在绘图中排除的点），然后进行比较。</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>比较</translation>
    </message>
    <message>
        <source>Use this model</source>
        <translation>使用此模型</translation>
    </message>
    <message>
        <source>Set the fit tab to the selected model</source>
        <translation>将输出页设置为所选模型</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>rank</source>
        <translation>排名</translation>
    </message>
    <message>
        <source>model</source>
        <translation>模型</translation>
    </message>
    <message>
        <source>weight</source>
        <translation>权重</translation>
    </message>
    <message>
        <source>parameters</source>
        <translation>参数个数</translation>
    </message>
    <message>
        <source>how the fit ended</source>
        <translation>拟合结束方式</translation>
    </message>
    <message>
        <source>doubtful</source>
        <translation>存疑</translation>
    </message>
    <message>
        <source>not comparable</source>
        <translation>不可比较</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失败</translation>
    </message>
</context>
<context>
    <name>ModelLibrary</name>
    <message>
        <source>Gaussian</source>
        <translation>高斯</translation>
    </message>
    <message>
        <source>Lorentzian</source>
        <translation>洛伦兹</translation>
    </message>
    <message>
        <source>Logistic</source>
        <translation>逻辑斯谛</translation>
    </message>
    <message>
        <source>Michaelis–Menten</source>
        <translation>米氏方程</translation>
    </message>
    <message>
        <source>Exponential decay with offset</source>
        <translation>带偏移的指数衰减</translation>
    </message>
    <message>
        <source>Damped sine</source>
        <translation>阻尼正弦</translation>
    </message>
    <message>
        <source>Two exponentials</source>
        <translation>双指数</translation>
    </message>
</context>
<context>
    <name>ParameterDialog</name>
    <message>
        <source>%1: the lower bound %2 is not below the upper bound %3.</source>
        <translation>%1：下限 %2 不小于上限 %3。</translation>
    </message>
    <message>
        <source>%1: the start %2 lies outside its bounds [%3, %4].</source>
        <translation>%1：初值 %2 超出其边界 [%3, %4]。</translation>
    </message>
    <message>
        <source>%1: a fixed parameter needs its value in the start column.</source>
        <translation>%1：固定的参数需要在初值列中给出其数值。</translation>
    </message>
    <message>
        <source>Every parameter is fixed: nothing is left to fit.</source>
        <translation>所有参数都已固定：没有可拟合的参数。</translation>
    </message>
    <message>
        <source>%1: the %2 &quot;%3&quot; is not a finite number.</source>
        <translation>%1：%2“%3”不是有限数值。</translation>
    </message>
    <message>
        <source>start</source>
        <translation>初值</translation>
    </message>
    <message>
        <source>lower bound</source>
        <translation>下限</translation>
    </message>
    <message>
        <source>upper bound</source>
        <translation>上限</translation>
    </message>
    <message>
        <source>The starts cannot be estimated from the data of the fit tab.</source>
        <translation>无法根据输出页的数据估计初值。</translation>
    </message>
    <message>
        <source>Parameters of the custom model</source>
        <translation>自定义模型的参数</translation>
    </message>
    <message>
        <source>Give a start for any parameter, bounds it must stay within, or fix it at its start. Empty cells leave the choice to the fit.</source>
        <translation>可为任意参数给出初值、取值边界，或将其固定在初值上。空白单元格由拟合自行决定。</translation>
    </message>
    <message>
        <source>parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>fixed</source>
        <translation>固定</translation>
    </message>
    <message>
        <source>Estimate starts</source>
        <translation>估计初值</translation>
    </message>
    <message>
        <source>Starts estimated from the data, for this model of the library</source>
        <translation>根据数据为此模型库模型估计初值</translation>
    </message>
    <message>
        <source>Only for the models of the library</source>
        <translation>仅适用于模型库中的模型</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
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
        <source>Cannot save %1: %2</source>
        <translation>无法保存 %1：%2</translation>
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
    <message>
        <source>Residuals</source>
        <translation>残差</translation>
    </message>
    <message>
        <source>Show the residuals y - f(x) in a panel under the plot</source>
        <translation>在绘图下方的面板中显示残差 y - f(x)</translation>
    </message>
    <message>
        <source>Error bars</source>
        <translation>误差棒</translation>
    </message>
    <message>
        <source>Show y ± σ for each point when a σ column is chosen</source>
        <translation>选择了σ列时，为每个数据点显示 y ± σ</translation>
    </message>
    <message>
        <source>Fit label</source>
        <translation>拟合标签</translation>
    </message>
    <message>
        <source>Show the fitted coefficients with their errors and r² on the plot; drag it to move it</source>
        <translation>在绘图上显示拟合系数及其误差和 r²；可拖动它改变位置</translation>
    </message>
    <message>
        <source>Log X</source>
        <translation>对数X</translation>
    </message>
    <message>
        <source>Logarithmic X axis; points with X ≤ 0 are left out</source>
        <translation>X轴采用对数坐标；X ≤ 0 的数据点不显示</translation>
    </message>
    <message>
        <source>Log Y</source>
        <translation>对数Y</translation>
    </message>
    <message>
        <source>Logarithmic Y axis; points with Y ≤ 0 are left out</source>
        <translation>Y轴采用对数坐标；Y ≤ 0 的数据点不显示</translation>
    </message>
    <message>
        <source>Bands</source>
        <translation>区间带</translation>
    </message>
    <message>
        <source>Confidence band of the fitted curve and prediction band of new points</source>
        <translation>拟合曲线的置信带和新数据点的预测带</translation>
    </message>
    <message>
        <source>Confidence band</source>
        <translation>置信带</translation>
    </message>
    <message>
        <source>Prediction band</source>
        <translation>预测带</translation>
    </message>
    <message>
        <source>±1σ</source>
        <translation>±1σ</translation>
    </message>
    <message>
        <source>95 %</source>
        <translation>95 %</translation>
    </message>
    <message>
        <source>Exclude points</source>
        <translation>排除数据点</translation>
    </message>
    <message>
        <source>Drag across points to exclude them from the next fit, or include them again. A click on a point, or Shift and drag, does the same in any mode.</source>
        <translation>拖动框选数据点，将其从下一次拟合中排除或重新纳入。在任何模式下，单击数据点或按住 Shift 拖动也可以这样做。</translation>
    </message>
    <message>
        <source>Include all points</source>
        <translation>纳入全部数据点</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>excluded</source>
        <translation>已排除</translation>
    </message>
    <message>
        <source>fit</source>
        <translation>拟合</translation>
    </message>
    <message>
        <source>confidence band</source>
        <translation>置信带</translation>
    </message>
    <message>
        <source>prediction band</source>
        <translation>预测带</translation>
    </message>
    <message>
        <source>residual</source>
        <translation>残差</translation>
    </message>
    <message>
        <source>1 point excluded from the next fit.</source>
        <translation>1 个数据点不参与下一次拟合。</translation>
    </message>
    <message>
        <source>1 point with a value ≤ 0 is not on the logarithmic axes.</source>
        <translation>1 个数值 ≤ 0 的数据点无法显示在对数坐标轴上。</translation>
    </message>
    <message>
        <source>%1 points excluded from the next fit.</source>
        <translation>%1 个数据点不参与下一次拟合。</translation>
    </message>
    <message>
        <source>%1 points with values ≤ 0 are not on the logarithmic axes.</source>
        <translation>%1 个数值 ≤ 0 的数据点无法显示在对数坐标轴上。</translation>
    </message>
    <message>
        <source>The σ column holds relative weights: no error bars.</source>
        <translation>σ列为相对权重：不显示误差棒。</translation>
    </message>
    <message>
        <source>The bands need the fit&apos;s coefficients: fit again on the fit tab.</source>
        <translation>区间带需要拟合系数：请在输出页重新拟合。</translation>
    </message>
    <message>
        <source>doubtful fit: see the report</source>
        <translation>拟合结果存疑：见报告</translation>
    </message>
    <message>
        <source>The fit is doubtful: its bands and label may mislead; the report says why.</source>
        <translation>拟合结果存疑：其区间带和标签可能有误导性；原因见报告。</translation>
    </message>
    <message>
        <source>No bands: %1</source>
        <translation>无区间带：%1</translation>
    </message>
    <message>
        <source>The fit label needs the fit&apos;s coefficients: fit again on the fit tab.</source>
        <translation>拟合标签需要拟合系数：请在输出页重新拟合。</translation>
    </message>
    <message>
        <source>r² (uncentered) = %1</source>
        <translation>r²（非中心化）= %1</translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation>撤销 %1</translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation>重做 %1</translation>
    </message>
</context>
<context>
    <name>PointExclusion</name>
    <message>
        <source>exclude row %1</source>
        <translation>排除第 %1 行</translation>
    </message>
    <message>
        <source>exclude %1 points</source>
        <translation>排除 %1 个数据点</translation>
    </message>
    <message>
        <source>include row %1</source>
        <translation>纳入第 %1 行</translation>
    </message>
    <message>
        <source>include %1 points</source>
        <translation>纳入 %1 个数据点</translation>
    </message>
    <message>
        <source>exclude %1 and include %2 points</source>
        <translation>排除 %1 个、纳入 %2 个数据点</translation>
    </message>
    <message>
        <source>include all points</source>
        <translation>纳入全部数据点</translation>
    </message>
</context>
<context>
    <name>ReportFile</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 不是普通文件</translation>
    </message>
    <message>
        <source>the file system took no more bytes</source>
        <translation>文件系统无法再写入数据</translation>
    </message>
    <message>
        <source>the file system kept only part of the file</source>
        <translation>文件系统只保存了文件的一部分</translation>
    </message>
</context>
<context>
    <name>Widget</name>
    <message>
        <source>指数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>根据散点数据拟合函数曲线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更改界面主题风格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>主题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于本软件...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>从文件加载数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加载</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存数据到文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新表格并初始化X轴和Y轴数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X轴数据(列)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择作为X轴数据输入的列</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y轴数据(列)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择作为Y轴数据输入的列</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入单元格坐标</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入框</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>展开输入框</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>展开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X轴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示轴标题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入X轴标题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>小数位数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X轴数据及绘图坐标数字显示的小数位数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X轴数据及绘图坐标是否采用科学计数法</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>科学记数法</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y轴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入Y轴标题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y轴数据及绘图坐标数字显示的小数位数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y轴数据及绘图坐标是否采用科学计数法</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否在绘图中显示标题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示图表标题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入图表标题</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否显示图例标签</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示图例</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新绘图显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置绘图参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置绘图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置绘图区域大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自适应绘图区域大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自适应大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制图片到剪贴板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>绘图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方法</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>多项式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>对数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>乘幂</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自定义</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择拟合的函数类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自定义表达式，支持简单函数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>多项式次数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入多项式函数的次数，最小次数为1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置截距</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输入截距数值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>给定X值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>根据给定的X值计算Y值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>计算Y值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>根据给定的X值计算Y值结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出系数的小数位数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出系数是否采用科学计数法</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>根据输入散点数据计算拟合曲线的系数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>计算系数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否对拟合曲线进行细化</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>曲线细化</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>细化等级n，原X轴范围按10^n分割</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新绘图显示并添加拟合的函数曲线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新曲线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>给定Y值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>根据给定的Y值计算X值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>计算X值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>根据给定的Y值计算X值结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Widget</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dataio</name>
    <message>
        <source>unexpected text after the closing quote of a field</source>
        <translation>字段的右引号后有多余的文本</translation>
    </message>
    <message>
        <source>unterminated quoted field</source>
        <translation>带引号的字段没有结束引号</translation>
    </message>
    <message>
        <source>too many cells: %1 rows by %2 columns exceed the %3 cells a table can take</source>
        <translation>单元格过多：%1 行 × %2 列，超过表格最多可容纳的 %3 个单元格</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>reading was cancelled</source>
        <translation>读取已取消</translation>
    </message>
    <message>
        <source>there is not enough memory to read the text</source>
        <translation>内存不足，无法读取该文本</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>the file is larger than %1, the largest size that can be loaded</source>
        <translation>文件大于可加载的最大大小 %1</translation>
    </message>
    <message>
        <source>the file holds a NUL character, it is not a text file</source>
        <translation>文件含有 NUL 字符，不是文本文件</translation>
    </message>
    <message>
        <source>the file ends in the middle of a UTF-16 character</source>
        <translation>文件在一个 UTF-16 字符的中间结束</translation>
    </message>
    <message>
        <source>cannot read the file as UTF-16</source>
        <translation>无法按 UTF-16 读取该文件</translation>
    </message>
    <message>
        <source>cannot read the file as UTF-8</source>
        <translation>无法按 UTF-8 读取该文件</translation>
    </message>
    <message>
        <source>The file is not UTF-8; it was read as Windows-1252.</source>
        <translation>该文件不是 UTF-8 编码，已按 Windows-1252 读取。</translation>
    </message>
    <message>
        <source>cannot read the file: %1</source>
        <translation>无法读取文件：%1</translation>
    </message>
    <message>
        <source>the file is not open for reading</source>
        <translation>文件未以读取方式打开</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>它是文件夹，不是文件</translation>
    </message>
    <message>
        <source>it is a FIFO (named pipe), not a regular file</source>
        <translation>它是 FIFO（命名管道），不是普通文件</translation>
    </message>
    <message>
        <source>it is a socket, not a regular file</source>
        <translation>它是套接字，不是普通文件</translation>
    </message>
    <message>
        <source>it is a device, not a regular file</source>
        <translation>它是设备，不是普通文件</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>它不是普通文件</translation>
    </message>
    <message>
        <source>cannot open the file: %1</source>
        <translation>无法打开文件：%1</translation>
    </message>
    <message>
        <source>a NUL character</source>
        <translation>一个 NUL 字符</translation>
    </message>
    <message>
        <source>a broken character (a lone UTF-16 surrogate)</source>
        <translation>一个损坏的字符（孤立的 UTF-16 代理项）</translation>
    </message>
    <message>
        <source>the title of column %1 holds %2, which a text file cannot keep</source>
        <translation>第 %1 列的标题含有%2，文本文件无法保存</translation>
    </message>
    <message>
        <source>cell %1%2 holds %3, which a text file cannot keep</source>
        <translation>单元格 %1%2 含有%3，文本文件无法保存</translation>
    </message>
    <message>
        <source>the file system took no more bytes</source>
        <translation>文件系统不再接受更多字节</translation>
    </message>
    <message>
        <source>cannot write the file: %1</source>
        <translation>无法写入文件：%1</translation>
    </message>
    <message>
        <source>there is not enough memory to write the table</source>
        <translation>内存不足，无法写出该表格</translation>
    </message>
    <message>
        <source>the file system kept %1 of the %2 bytes written</source>
        <translation>写入的 %2 字节中文件系统只保存了 %1 字节</translation>
    </message>
</context>
<context>
    <name>dataio::DataSet</name>
    <message>
        <source>empty</source>
        <translation>空</translation>
    </message>
    <message>
        <source>not a number</source>
        <translation>不是数字</translation>
    </message>
    <message>
        <source>a formula without a value</source>
        <translation>公式没有值</translation>
    </message>
    <message>
        <source>not a finite number</source>
        <translation>不是有限数</translation>
    </message>
    <message>
        <source>σ not positive</source>
        <translation>σ 不是正数</translation>
    </message>
    <message>
        <source>row %1: σ (column %2) is %3; σ must be positive.</source>
        <translation>第 %1 行：σ（%2 列）为 %3；σ 必须为正数。</translation>
    </message>
    <message>
        <source>%1 more rows with σ ≤ 0.</source>
        <translation>另有 %1 行 σ ≤ 0。</translation>
    </message>
    <message>
        <source>row %1: column %2 is empty</source>
        <translation>第 %1 行：%2 列为空</translation>
    </message>
    <message>
        <source>row %1: column %2 is not a number: &quot;%3&quot;</source>
        <translation>第 %1 行：%2 列不是数字：“%3”</translation>
    </message>
    <message>
        <source>row %1: the formula in column %2 has no value: %3</source>
        <translation>第 %1 行：%2 列的公式没有值：%3</translation>
    </message>
    <message>
        <source>row %1: column %2 is not finite: %3</source>
        <translation>第 %1 行：%2 列不是有限数：%3</translation>
    </message>
    <message>
        <source>row %1: σ in column %2 is not positive: %3</source>
        <translation>第 %1 行：%2 列的 σ 不是正数：%3</translation>
    </message>
</context>
<context>
    <name>fitting</name>
    <message>
        <source>The fit of %1 did not converge from any start; the function may be undefined at the data or need other parameters.</source>
        <translation>%1 的拟合从任何初值都未收敛；该函数可能在数据处无定义，或需要其他参数。</translation>
    </message>
    <message>
        <source>The exponential fit did not converge from the log-linear start.</source>
        <translation>指数拟合从对数线性初值出发未收敛。</translation>
    </message>
    <message>
        <source>The fit needs at least 1 usable point</source>
        <translation>拟合至少需要 1 个可用的点</translation>
    </message>
    <message>
        <source>The fit needs at least %1 usable points</source>
        <translation>拟合至少需要 %1 个可用的点</translation>
    </message>
    <message>
        <source>the data has none.</source>
        <translation>数据中一个也没有。</translation>
    </message>
    <message>
        <source>the data has only 1.</source>
        <translation>数据中只有 1 个。</translation>
    </message>
    <message>
        <source>the data has only %1.</source>
        <translation>数据中只有 %1 个。</translation>
    </message>
    <message>
        <source>The fit leaves the range of numbers; try shifting or rescaling x, or dividing y by a power of ten.</source>
        <translation>拟合超出了数值范围；请尝试平移或缩放 x，或将 y 除以 10 的幂。</translation>
    </message>
    <message>
        <source>The fit was cancelled.</source>
        <translation>拟合已取消。</translation>
    </message>
    <message>
        <source>The logarithmic model needs x &gt; 0</source>
        <translation>对数模型需要 x &gt; 0</translation>
    </message>
    <message>
        <source>The power model needs x &gt; 0</source>
        <translation>乘幂模型需要 x &gt; 0</translation>
    </message>
    <message>
        <source>%1, and 1 point has x ≤ 0</source>
        <translation>%1，而有 1 个点 x ≤ 0</translation>
    </message>
    <message>
        <source>%1, and %2 points have x ≤ 0</source>
        <translation>%1，而有 %2 个点 x ≤ 0</translation>
    </message>
    <message>
        <source>1 point has a value that is not a finite number</source>
        <translation>1 个点的值不是有限数值</translation>
    </message>
    <message>
        <source>%1 points have values that are not finite numbers</source>
        <translation>%1 个点的值不是有限数值</translation>
    </message>
    <message>
        <source>The polynomial degree must be from 1 to %1.</source>
        <translation>多项式次数必须在 1 到 %1 之间。</translation>
    </message>
    <message>
        <source>There is no fitted function.</source>
        <translation>没有拟合函数。</translation>
    </message>
    <message>
        <source>The level of a band must lie between 0 and 1.</source>
        <translation>区间带的置信水平必须在 0 和 1 之间。</translation>
    </message>
    <message>
        <source>The fit has no standard errors, so it has no band: it needs more points than coefficients and coefficients that the data determine.</source>
        <translation>该拟合没有标准误差，因此没有区间带：它需要多于系数个数的点，且系数能由数据确定。</translation>
    </message>
    <message>
        <source>solved exactly: the model is linear in its coefficients</source>
        <translation>精确求解：模型对其系数是线性的</translation>
    </message>
    <message>
        <source>converged: the sum of squares no longer decreased</source>
        <translation>已收敛：平方和不再减小</translation>
    </message>
    <message>
        <source>converged: the coefficients no longer changed</source>
        <translation>已收敛：系数不再变化</translation>
    </message>
    <message>
        <source>converged: the residuals are orthogonal to the model&apos;s derivatives</source>
        <translation>已收敛：残差与模型的导数正交</translation>
    </message>
    <message>
        <source>converged: the model passes through every point</source>
        <translation>已收敛：模型经过每一个点</translation>
    </message>
    <message>
        <source>stopped at the iteration limit without converging</source>
        <translation>达到迭代次数上限而停止，未收敛</translation>
    </message>
    <message>
        <source>stalled: no step reduced the sum of squares</source>
        <translation>停滞：没有任何一步能减小平方和</translation>
    </message>
    <message>
        <source>The iteration stopped at its limit before it converged: the result may not be the best fit.</source>
        <translation>迭代在收敛前达到了上限：结果可能不是最佳拟合。</translation>
    </message>
    <message>
        <source>The iteration stalled before it converged: the result may not be the best fit.</source>
        <translation>迭代在收敛前停滞：结果可能不是最佳拟合。</translation>
    </message>
    <message>
        <source>The data cannot determine the coefficients: other values fit as well.</source>
        <translation>数据无法确定这些系数：其他取值拟合得一样好。</translation>
    </message>
    <message>
        <source>The data cannot determine %1: other values fit as well.</source>
        <translation>数据无法确定 %1：其他取值拟合得一样好。</translation>
    </message>
    <message>
        <source>The data cannot determine %1 apart: other combinations of their values fit as well.</source>
        <translation>数据无法区分 %1：它们取值的其他组合拟合得一样好。</translation>
    </message>
    <message>
        <source>%1 ended at a bound: the best fit may lie beyond it.</source>
        <translation>%1 停在了边界上：最佳拟合可能在边界之外。</translation>
    </message>
    <message>
        <source>%1 ended at bounds: the best fit may lie beyond them.</source>
        <translation>%1 停在了边界上：最佳拟合可能在边界之外。</translation>
    </message>
    <message>
        <source>The model fits the data no better than a constant (r^2 &lt;= 0).</source>
        <translation>该模型对数据的拟合不比常数好（r^2 &lt;= 0）。</translation>
    </message>
    <message>
        <source>The result is the start the iteration began with: the fit found no way to improve it.</source>
        <translation>结果就是迭代的初值：拟合找不到改进的方向。</translation>
    </message>
    <message>
        <source>Give start values closer to the expected answer, or rescale x and y to ordinary sizes.</source>
        <translation>请给出更接近预期结果的初值，或将 x 和 y 缩放到常见的数量级。</translation>
    </message>
    <message>
        <source>Fix one of these coefficients, remove one from the model, or use data that separates their effects.</source>
        <translation>请固定其中一个系数、从模型中去掉一个，或使用能区分它们作用的数据。</translation>
    </message>
    <message>
        <source>Widen the bound if the model allows it, or fix the coefficient at the bound.</source>
        <translation>如果模型允许，请放宽边界，或将该系数固定在边界上。</translation>
    </message>
    <message>
        <source>Check that the model suits the data, and give start values of the right size.</source>
        <translation>请检查模型是否适合数据，并给出数量级合适的初值。</translation>
    </message>
    <message>
        <source>Give other start values: at this start the model does not change with its coefficients.</source>
        <translation>请给出其他初值：在此初值处模型不随系数变化。</translation>
    </message>
    <message>
        <source>With a fixed a the fit needs an x other than 1.</source>
        <translation>固定 a 时，拟合需要一个不等于 1 的 x。</translation>
    </message>
    <message>
        <source>The logarithmic fit needs at least 2 distinct x values.</source>
        <translation>对数拟合至少需要 2 个不同的 x 值。</translation>
    </message>
    <message>
        <source>The expression uses %1, the values being fitted: a model can depend only on x and its parameters. Write the model as the right-hand side of y = f(x), e.g. a*x+b.</source>
        <translation>表达式用到了 %1，即被拟合的值：模型只能依赖于 x 和它的参数。请把模型写成 y = f(x) 的右边，例如 a*x+b。</translation>
    </message>
    <message>
        <source>The expression uses X but not x: the variable of a model is written x, in lower case.</source>
        <translation>表达式用到了 X 而没有 x：模型的变量写作小写的 x。</translation>
    </message>
    <message>
        <source>The expression does not use x, so it cannot follow the data: %1 would all be fitted as constants. The variable of a model is written x, e.g. a*x+b.</source>
        <translation>表达式没有用到 x，因此无法随数据变化：%1 都只会被拟合为常数。模型的变量写作 x，例如 a*x+b。</translation>
    </message>
    <message>
        <source>The expression is not valid: %1</source>
        <translation>表达式无效：%1</translation>
    </message>
    <message>
        <source>The expression has no parameter to fit.</source>
        <translation>表达式中没有可拟合的参数。</translation>
    </message>
    <message>
        <source>The expression has %1 parameters; a fit takes at most %2.</source>
        <translation>表达式有 %1 个参数；一次拟合最多 %2 个。</translation>
    </message>
    <message>
        <source>The function %1 is not defined at every point.</source>
        <translation>函数 %1 并非在每个点上都有定义。</translation>
    </message>
    <message>
        <source>The fit of %1 ended where the function is not defined at every point.</source>
        <translation>%1 的拟合停在了函数并非在每个点上都有定义的地方。</translation>
    </message>
    <message>
        <source>The σ column and the data differ in length (%1 and %2).</source>
        <translation>σ 列与数据的长度不同（%1 与 %2）。</translation>
    </message>
    <message>
        <source>The σ of point %1 is %2: every σ must be positive, since the point&apos;s weight is 1/σ².</source>
        <translation>第 %1 个点的 σ 为 %2：每个 σ 都必须为正，因为点的权重是 1/σ²。</translation>
    </message>
    <message>
        <source>Parameter settings apply to custom expressions only.</source>
        <translation>参数设置只适用于自定义表达式。</translation>
    </message>
    <message>
        <source>Every parameter is fixed: there is nothing to fit.</source>
        <translation>所有参数都已固定：没有可拟合的参数。</translation>
    </message>
    <message>
        <source>The setting &quot;%1&quot; does not begin with the name of a parameter.</source>
        <translation>设置“%1”没有以参数名开头。</translation>
    </message>
    <message>
        <source>%1: the setting has no value after &quot;=&quot;.</source>
        <translation>%1：设置中“=”之后没有数值。</translation>
    </message>
    <message>
        <source>%1: the value must be a finite number.</source>
        <translation>%1：数值必须是有限数。</translation>
    </message>
    <message>
        <source>%1: the bracket of the bounds is not closed.</source>
        <translation>%1：范围的方括号没有闭合。</translation>
    </message>
    <message>
        <source>%1: the bounds need a comma between the lower and the upper one, e.g. [0, 1].</source>
        <translation>%1：范围的下限与上限之间需要逗号，例如 [0, 1]。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; cannot follow here; write %1=value, %1==value (fixed), %1 [lower, upper] or %1=value [lower, upper].</source>
        <translation>%1：此处不能接“%2”；请写 %1=数值、%1==数值（固定）、%1 [下限, 上限] 或 %1=数值 [下限, 上限]。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a number.</source>
        <translation>%1：“%2”不是数。</translation>
    </message>
    <message>
        <source>%1 is set twice after the expression.</source>
        <translation>表达式之后 %1 被设置了两次。</translation>
    </message>
    <message>
        <source>x is the variable of the model, not a parameter: it cannot be set.</source>
        <translation>x 是模型的变量而不是参数：不能对它进行设置。</translation>
    </message>
    <message>
        <source>%1 is not a parameter of the expression (its parameters are %2).</source>
        <translation>%1 不是表达式的参数（表达式的参数为 %2）。</translation>
    </message>
    <message>
        <source>%1: the bounds [%2, %3] hold no value: the lower one exceeds the upper.</source>
        <translation>%1：范围 [%2, %3] 不含任何值：下限大于上限。</translation>
    </message>
    <message>
        <source>%1 is fixed but has no value: write %1==value.</source>
        <translation>%1 已固定但没有数值：请写 %1==数值。</translation>
    </message>
    <message>
        <source>%1: the value %2 lies outside its bounds [%3, %4].</source>
        <translation>%1：数值 %2 超出其范围 [%3, %4]。</translation>
    </message>
    <message>
        <source>The x and y columns differ in length (%1 and %2).</source>
        <translation>x 列和 y 列的长度不同（%1 和 %2）。</translation>
    </message>
    <message>
        <source>Too many points.</source>
        <translation>数据点太多。</translation>
    </message>
    <message>
        <source>Unknown function type.</source>
        <translation>未知的函数类型。</translation>
    </message>
    <message>
        <source>The intercept is not a finite number.</source>
        <translation>截距不是有限数值。</translation>
    </message>
    <message>
        <source>The value and the range must be finite numbers.</source>
        <translation>数值和范围都必须是有限数值。</translation>
    </message>
    <message>
        <source>The fitted function is constant: every x gives y=%1.</source>
        <translation>拟合函数为常数：每个 x 都给出 y=%1。</translation>
    </message>
    <message>
        <source>No x in [%1, %2] gives y=%3.</source>
        <translation>[%1, %2] 内没有 x 使 y=%3。</translation>
    </message>
    <message>
        <source>A polynomial of degree %1 needs at least %2 distinct nonzero x values; the data has %3.</source>
        <translation>%1 次多项式至少需要 %2 个不同的非零 x 值；数据中只有 %3 个。</translation>
    </message>
    <message>
        <source>A polynomial of degree %1 needs at least %2 distinct x values; the data has %3.</source>
        <translation>%1 次多项式至少需要 %2 个不同的 x 值；数据中只有 %3 个。</translation>
    </message>
    <message>
        <source>The x values cannot determine a polynomial of degree %1: they are too close together for that degree.</source>
        <translation>这些 x 值无法确定 %1 次多项式：对这个次数而言，它们彼此靠得太近。</translation>
    </message>
    <message>
        <source>The polynomial fit has no finite solution.</source>
        <translation>多项式拟合没有有限解。</translation>
    </message>
    <message>
        <source>With a fixed at 0 the function is 0 everywhere and b cannot be determined.</source>
        <translation>a 固定为 0 时，函数处处为 0，无法确定 b。</translation>
    </message>
    <message>
        <source>The fit needs at least 2 distinct x values.</source>
        <translation>拟合至少需要 2 个不同的 x 值。</translation>
    </message>
    <message>
        <source>The fit needs at least an x other than 1.</source>
        <translation>拟合至少需要一个不等于 1 的 x。</translation>
    </message>
    <message>
        <source>The fit needs at least an x other than 0.</source>
        <translation>拟合至少需要一个不等于 0 的 x。</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <comment>two clauses of a sentence</comment>
        <translation>%1；%2</translation>
    </message>
    <message>
        <source>%1.</source>
        <comment>the end of a sentence</comment>
        <translation>%1。</translation>
    </message>
    <message>
        <source>r^2 (uncentered)</source>
        <translation>r^2（非中心化）</translation>
    </message>
    <message>
        <source>The values are too small or too large for the statistics: their squares leave the range of numbers, so r^2, the standard errors and the sums of squares may be wrong or missing.</source>
        <translation>数值太小或太大，无法计算统计量：它们的平方超出了数值范围，因此 r^2、标准误差和平方和可能有误或缺失。</translation>
    </message>
    <message>
        <source>The fit has as many coefficients as points: it passes through every point, and nothing is left to estimate the errors from.</source>
        <translation>拟合的系数与数据点一样多：曲线穿过每一个点，没有剩余的自由度来估计误差。</translation>
    </message>
    <message>
        <source>Rescale y (and σ) to ordinary sizes, e.g. by a power of ten, and fit again.</source>
        <translation>请将 y（和 σ）缩放到常见的数量级（例如乘以或除以 10 的幂），然后重新拟合。</translation>
    </message>
    <message>
        <source>Use more points than coefficients, or a model with fewer coefficients.</source>
        <translation>请使用多于系数个数的数据点，或使用系数更少的模型。</translation>
    </message>
</context>
<context>
    <name>plotview::PlotStyleDialog</name>
    <message>
        <source>Plot style</source>
        <translation>绘图样式</translation>
    </message>
    <message>
        <source>Point colour</source>
        <translation>散点颜色</translation>
    </message>
    <message>
        <source>Marker size</source>
        <translation>散点大小</translation>
    </message>
    <message>
        <source>Curve colour</source>
        <translation>曲线颜色</translation>
    </message>
    <message>
        <source>Line width</source>
        <translation>线宽</translation>
    </message>
    <message>
        <source>Choose a colour</source>
        <translation>选择颜色</translation>
    </message>
</context>
<context>
    <name>quenth</name>
    <message>
        <source>expression is empty</source>
        <translation>表达式为空</translation>
    </message>
    <message>
        <source>syntax error at position %1: %2</source>
        <translation>第 %1 个字符处有语法错误：%2</translation>
    </message>
    <message>
        <source>unexpected end of expression</source>
        <translation>表达式意外结束</translation>
    </message>
    <message>
        <source>unexpected number %1</source>
        <translation>意外的数字 %1</translation>
    </message>
    <message>
        <source>unexpected name %1</source>
        <translation>意外的名称 %1</translation>
    </message>
    <message>
        <source>unexpected character %1</source>
        <translation>意外的字符 %1</translation>
    </message>
    <message>
        <source>unexpected %1</source>
        <translation>意外的 %1</translation>
    </message>
    <message>
        <source>missing &apos;)&apos;</source>
        <translation>缺少 &apos;)&apos;</translation>
    </message>
    <message>
        <source>expression is nested too deeply (more than %1 levels)</source>
        <translation>表达式嵌套过深（超过 %1 层）</translation>
    </message>
    <message>
        <source>the number %1 is too large</source>
        <translation>数字 %1 太大</translation>
    </message>
    <message>
        <source>unknown function %1</source>
        <translation>未知函数 %1</translation>
    </message>
    <message>
        <source>expected &apos;(&apos; after %1</source>
        <translation>%1 之后应为 &apos;(&apos;</translation>
    </message>
    <message>
        <source>unknown name %1</source>
        <translation>未知名称 %1</translation>
    </message>
    <message>
        <source>function %1 takes at least 1 argument</source>
        <translation>函数 %1 至少需要 1 个参数</translation>
    </message>
    <message>
        <source>function %1 takes at least %2 arguments</source>
        <translation>函数 %1 至少需要 %2 个参数</translation>
    </message>
    <message>
        <source>function %1 takes %2 or %3 arguments</source>
        <translation>函数 %1 需要 %2 或 %3 个参数</translation>
    </message>
    <message>
        <source>function %1 takes 1 argument</source>
        <translation>函数 %1 需要 1 个参数</translation>
    </message>
    <message>
        <source>function %1 takes %2 arguments</source>
        <translation>函数 %1 需要 %2 个参数</translation>
    </message>
    <message>
        <source>expected a cell label after %1</source>
        <translation>%1 之后应为单元格标签</translation>
    </message>
    <message>
        <source>%1 in the range %2 is no cell label</source>
        <translation>区域 %2 中的 %1 不是单元格标签</translation>
    </message>
    <message>
        <source>the range %1 reaches beyond the last row or column of a table</source>
        <translation>区域 %1 超出了表格的最后一行或最后一列</translation>
    </message>
    <message>
        <source>the range %1 must stand alone as an argument</source>
        <translation>区域 %1 必须单独作为一个参数</translation>
    </message>
    <message>
        <source>the range %1 has %2 cells, more than the %3 a formula may use</source>
        <translation>区域 %1 有 %2 个单元格，超过了一个公式可用的 %3 个</translation>
    </message>
    <message>
        <source>the ranges of the formula have more than the %1 cells a formula may use</source>
        <translation>公式中的区域合计超过了一个公式可用的 %1 个单元格</translation>
    </message>
    <message>
        <source>the range %1 must be an argument of min, max, sum, prod, mean or count</source>
        <translation>区域 %1 只能作为 min、max、sum、prod、mean 或 count 的参数</translation>
    </message>
    <message>
        <source>division by zero</source>
        <translation>除数为零</translation>
    </message>
    <message>
        <source>sqrt of a negative number</source>
        <translation>对负数开平方</translation>
    </message>
    <message>
        <source>%1 of zero</source>
        <translation>%1 的参数为零</translation>
    </message>
    <message>
        <source>%1 of a negative number</source>
        <translation>%1 的参数为负数</translation>
    </message>
    <message>
        <source>%1 of a number outside [-1, 1]</source>
        <translation>%1 的参数超出 [-1, 1]</translation>
    </message>
    <message>
        <source>zero raised to a negative power</source>
        <translation>零的负数次幂</translation>
    </message>
    <message>
        <source>negative number raised to a non-integer power</source>
        <translation>负数的非整数次幂</translation>
    </message>
    <message>
        <source>result is not a finite number</source>
        <translation>结果不是有限数值</translation>
    </message>
    <message>
        <source>%1 of a number below 1</source>
        <translation>%1 的参数小于 1</translation>
    </message>
    <message>
        <source>round to a non-integer number of decimals</source>
        <translation>round 的小数位数不是整数</translation>
    </message>
    <message>
        <source>expected %1 values, got %2</source>
        <translation>需要 %1 个值，实际得到 %2 个</translation>
    </message>
    <message>
        <source>no program to compile</source>
        <translation>没有可编译的程序</translation>
    </message>
    <message>
        <source>the point variable is not a variable of the programs</source>
        <translation>点变量不是这些程序的变量</translation>
    </message>
    <message>
        <source>the programs do not share their variables</source>
        <translation>这些程序的变量不一致</translation>
    </message>
</context>
<context>
    <name>tamsel</name>
    <message>
        <source>Fits function curves to scatter data.</source>
        <translation>根据散点数据拟合函数曲线。</translation>
    </message>
    <message>
        <source>Render the window off screen at its initial size, save it as PNG to &lt;file&gt; and exit.</source>
        <translation>在屏幕外按初始大小渲染窗口，保存为 PNG 文件 &lt;file&gt; 后退出。</translation>
    </message>
    <message>
        <source>Interface language: en (English) or zh (Chinese); the system&apos;s language by default.</source>
        <translation>界面语言：en（英文）或 zh（中文）；默认使用系统语言。</translation>
    </message>
    <message>
        <source>Load the data file &lt;file&gt; into the input table.</source>
        <translation>将数据文件 &lt;file&gt; 加载到输入表格。</translation>
    </message>
    <message>
        <source>Fit and plot the loaded data, save a PNG picture of each tab into &lt;directory&gt; and exit.</source>
        <translation>拟合并绘制已加载的数据，将每个标签页保存为 PNG 图片到 &lt;directory&gt; 后退出。</translation>
    </message>
    <message>
        <source>Write the formula cells&apos; trace lines to standard error.</source>
        <translation>将公式单元格的跟踪信息写到标准错误输出。</translation>
    </message>
    <message>
        <source>tamsel: --screenshot needs a file name</source>
        <translation>tamsel：--screenshot 需要文件名</translation>
    </message>
    <message>
        <source>tamsel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start tamsel in a desktop session, or render it with --screenshot FILE.</source>
        <translation>tamsel：未找到显示器（DISPLAY 和 WAYLAND_DISPLAY 均未设置）。请在桌面会话中启动 tamsel，或用 --screenshot FILE 渲染窗口。</translation>
    </message>
    <message>
        <source>tamsel: unknown language %1 (use en or zh)</source>
        <translation>tamsel：未知语言 %1（请用 en 或 zh）</translation>
    </message>
    <message>
        <source>tamsel: screenshots failed: %1</source>
        <translation>tamsel：截图失败：%1</translation>
    </message>
    <message>
        <source>tamsel: %1</source>
        <translation>tamsel：%1</translation>
    </message>
    <message>
        <source>tamsel: screenshot failed: %1</source>
        <translation>tamsel：截图失败：%1</translation>
    </message>
    <message>
        <source>the window could not be rendered</source>
        <translation>无法渲染窗口</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>无法写入 %1</translation>
    </message>
    <message>
        <source>the window has no tabs to render</source>
        <translation>窗口没有可渲染的标签页</translation>
    </message>
    <message>
        <source>cannot create %1</source>
        <translation>无法创建 %1</translation>
    </message>
</context>
<context>
    <name>tamsel::Window</name>
    <message>
        <source>Load data…</source>
        <translation>加载数据…</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save as…</source>
        <translation>另存为…</translation>
    </message>
    <message>
        <source>%1[*] — tamsel</source>
        <translation>%1[*] — tamsel</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>未保存的更改</translation>
    </message>
    <message>
        <source>The table has changes that are not saved. Save them before closing?</source>
        <translation>表格有未保存的更改。关闭前要保存吗？</translation>
    </message>
    <message>
        <source>The changes to %1 are not saved. Save them before closing?</source>
        <translation>对 %1 的更改尚未保存。关闭前要保存吗？</translation>
    </message>
    <message>
        <source>About tamsel</source>
        <translation>关于 tamsel</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;tamsel&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;Fits function curves to scatter data.&lt;/p&gt;&lt;p&gt;Built with Qt %2, running on Qt %3.&lt;/p&gt;&lt;p&gt;MIT licence&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;tamsel&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;根据散点数据拟合函数曲线。&lt;/p&gt;&lt;p&gt;基于 Qt %2 构建，运行于 Qt %3。&lt;/p&gt;&lt;p&gt;MIT 许可证&lt;/p&gt;</translation>
    </message>
    <message>
        <source>tamsel — curve fitting[*]</source>
        <translation>tamsel — 曲线拟合[*]</translation>
    </message>
</context>
<context>
    <name>tamsel::app::Application</name>
    <message>
        <source>There was not enough memory to complete the last action. It was stopped; the window and its data are still there. Closing other programs or working on a smaller table may help.</source>
        <translation>内存不足，上一个操作未能完成，已被中止；窗口和数据仍然保留。关闭其他程序或使用较小的表格可能会有帮助。</translation>
    </message>
    <message>
        <source>The last action stopped with an unexpected error and did not complete.</source>
        <translation>上一个操作因意外错误而中止，未能完成。</translation>
    </message>
    <message>
        <source>The last action stopped with an unexpected error and did not complete: %1</source>
        <translation>上一个操作因意外错误而中止，未能完成：%1</translation>
    </message>
</context>
<context>
    <name>tamsel::app::LongJob</name>
    <message>
        <source>Cancelling…</source>
        <translation>正在取消…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>there is not enough memory for this.</source>
        <translation>内存不足。</translation>
    </message>
    <message>
        <source>the work stopped with an error.</source>
        <translation>运行出错而中止。</translation>
    </message>
    <message>
        <source>the work stopped with an error: %1</source>
        <translation>运行出错而中止：%1</translation>
    </message>
</context>
</TS>
