<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Batch</name>
    <message>
        <source>cannot write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not enough memory to fit this file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file holds no data rows.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot make the folder %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>standard output could not be written.</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Columns (--x, --y, --sigma) are given by their 1-based position (a whole number)
or by the text of their header cell. Cells holding a formula (a text starting
with &quot;=&quot;) are not evaluated: their rows are skipped and named.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit codes:
  0   every file gave a sound fit
  1   every file gave a fit, some of them doubtful
  2   some file gave no fit
  64  the command line is wrong; nothing was fitted
  73  the results could not be written
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &quot;tamsel fit --help&quot; for the options.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--model is empty: give poly:N, exp, expbase, log, power or an expression in x.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--model %1: give the polynomial&apos;s degree from 1 to %2, e.g. poly:3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fits one model to the data of every FILE, with no window, and writes one result per file (JSON lines by default) to standard output or into a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data files (CSV, TSV, blank separated).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The column of x.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The column of y.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The column of the standard deviations of y (weights).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only the ratios of the σ column count; the errors are scaled by the fit&apos;s scatter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model (see below).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fix the model&apos;s value at its anchor point (x = 0, or x = 1 for log and power) to V.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write JSON lines, one per file (the default).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write a CSV table with a row per file (with --out: each file&apos;s CSV report).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write each file&apos;s report in Markdown.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write one report per file into DIR (NAME.fit.json, .csv or .md) instead of standard output.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit N files at the same time (default: the %1 cores of this machine).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The language of the messages and reports: en (the default) or zh.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no data file given.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--%1 is missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--x and --y need a column: its position or its header.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--x and --y name the same column (%1): a fit of a column against itself is y = x.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--sigma needs a column: its position or its header.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--relative-sigma needs a σ column (--sigma).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--intercept: a custom expression has no fixed intercept; write the value into the expression instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--intercept: &quot;%1&quot; is not a finite number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>choose one of --json, --csv and --markdown.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--out needs a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--jobs: &quot;%1&quot; is not a whole number of at least 1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--lang: unknown language %1 (use en or zh).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the settings are not valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>too few points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rank deficiency, the data cannot determine the coefficients</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bad custom expression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no convergence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no solution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no column &quot;%1&quot;: the file has no header row; give the column&apos;s position (1 to %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no column &quot;%1&quot;; the header is %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>column %1 is not in the file, which has %2 columns.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 columns are named &quot;%2&quot; (columns %3); give the column&apos;s position.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--x %1 and --y %2 are the same column (%3) in this file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no usable rows: no row holds numbers in both the x and the y column (%1 rows skipped).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The batch command does not evaluate formulas; rows skipped for a formula in a chosen column: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rows skipped: %1; the first: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit failed:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>doubtful fit: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not enough memory to write the results of this file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the fit stopped: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the model %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings of a custom model&apos;s parameters: starts, bounds, fixed values, e.g. &quot;b1=500, b2=1e-4 [0, 1], c==0&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--start: parameter settings apply to custom expressions only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starts estimated from the data for this model of the library: %1 (the fit also searched on its own and kept the better result).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CleverTableWidget</name>
    <message>
        <source>Insert rows above</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert columns left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit %1%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert row</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Insert %n rows</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Remove row</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Remove %n rows</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Insert column</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Insert %n columns</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Add %n columns</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Remove column</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Remove %n columns</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add row</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add column</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert rows below</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert columns right</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DataPanel</name>
    <message>
        <source>Edit cell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another file is being loaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading %1 …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading %1 was cancelled; the table is as it was.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot load %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot load %1: the file holds no data rows.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot load %1: there is not enough memory for a table of this size.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loaded %1: %2 rows, %3 columns.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot save %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X and Y are the same column (%1): choose two different columns to fit or plot.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data files (*.csv *.tsv *.txt *.dat)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comma separated (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tab separated (*.tsv *.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 no longer exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load a file opened or saved lately</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot load %1: the table holds at most %2 cells.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>σ is taken from the X or Y column (%1): choose the column of the standard deviations.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The column of the standard deviations of Y: weights of the fit, error bars of the plot. Every σ must be positive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>absolute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>relative</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Absolute: σ in the units of Y; the parameter errors follow from σ alone. Relative: only the ratios of σ count; the errors are scaled by the scatter of the fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filling the table …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>σ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The column of the standard deviations of Y</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table now has %1 columns.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FitPanel</name>
    <message>
        <source>the settings are not valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>too few points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rank deficiency, the data cannot determine the coefficients</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bad custom expression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no convergence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no solution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no data to fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no usable rows: the chosen X or Y column is not in the table.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X and Y are the same column (%1): choose two different columns on the data tab.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>choose a function type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bad custom expression: enter an expression in x, e.g. a1*x+exp(b*x)-c^x.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A custom expression has no fixed intercept: the intercept setting was not used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bad intercept: &quot;%1&quot; is not a finite number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no usable rows: no row holds numbers in both the X and the Y column (%1 rows skipped).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fitting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the fit was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>n/a</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No fit yet: compute the coefficients first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter an X value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a finite number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fitted function has no finite value at x=%1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a Y value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fitted function is constant: every x in the data range gives y=%1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No x in the data range [%1, %2] gives y=%3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill in a common model as a custom expression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare models…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit several models to the same data and rank them by AICc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comparing models…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The comparison was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy the coefficient table or the equation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Coefficient table (tab-separated, for spreadsheets)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Equation as a formula</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the report as a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Markdown…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JSON…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add the fitted values and the residuals as two new columns of the input table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no fit to add to the table yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table has changed since this fit, so its values could land on other rows: fit again, then add them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fitted %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>residual %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add fitted values and residuals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table could not take two more columns.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added columns %1 (fitted values) and %2 (residuals).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no fit to export yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot save %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JSON files (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Markdown files (*.md)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export the fit report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no points left: all %1 points are set aside on the plot.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>a failed fit&apos;s cause, then the engine&apos;s message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parameters…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start values, bounds and fixed parameters of the custom model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter a custom expression with parameters first, e.g. a*exp(-b*x)+c.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings after the expression could not be read (%1); OK replaces them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starts estimated from the data for this model of the library: %1 (the fit also searched on its own and kept the better result).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fitted function has no finite value at the data&apos;s x.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FitReport</name>
    <message>
        <source>row %1: x = %2 is not positive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>adjusted r^2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RMSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>residual standard error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sum of squared residuals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>log-likelihood</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AIC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AICc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BIC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>polynomial of degree %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exponential y = a·e^(bx)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exponential y = a·b^x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>logarithmic y = a + b·ln x</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>power y = a·x^b</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>custom y = %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>x = %1, y = %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, σ = %1 (absolute)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, σ = %1 (relative)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table and the text below still show the previous fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>n/a</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit settings have changed since this fit; they apply at the next fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Doubtful fit: the result may not be the best fit, or its coefficients may mean less than they seem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What to try:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not defined: every y equals the reference value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>coefficient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>standard error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>95% confidence interval</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fixed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>model: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>how the fit ended: %1, after %2 iterations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>how the fit ended: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>data: typed into the table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>data file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>columns: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>points used: %1, outside the model&apos;s domain: %2, rows skipped: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>… and %1 more skipped rows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>… and %1 more rows outside the model&apos;s domain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>points left out of the starting estimate (y of the other sign): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>correlations of the coefficients</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>covariance of the coefficients</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>x is not positive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Doubtful fit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>quantity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>data file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>typed into the table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>points used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rows skipped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>outside the model&apos;s domain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>how the fit ended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iterations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>95% lower</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>95% upper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Correlations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Covariance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rows left out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>… and further rows, counted above</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1: (%2, %3) set aside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>points set aside on the plot: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>… and %1 more points set aside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set aside on the plot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>As a formula:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>weighted by σ: the sums, RMSE, r² and the criteria are those of the weighted residuals (y − f(x))/σ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of the model library: y = %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data have changed since this fit (the table or the columns chosen); the report shows them as they were at the press of the fit button.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not shown: the sums of squares left the range of numbers.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ModelComparisonDialog</name>
    <message>
        <source>Fitting the models…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>doubtful: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not comparable: fitted to %1 of %2 points; %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No model has a likelihood to rank by (each passes through every point); they are listed by RMSE.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fitted to %1 points and ranked by %2: lower is better; a difference of more than about 2 is worth noting, more than 10 is strong. The weight is each model&apos;s share of the evidence.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AIC rather than AICc: some model leaves too few points for the correction.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick the models to fit to the data of the fit tab (the same points, with the points set aside on the plot left out), then compare them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use this model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the fit tab to the selected model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rank</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>weight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>parameters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>how the fit ended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>doubtful</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not comparable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ModelLibrary</name>
    <message>
        <source>Gaussian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lorentzian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logistic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Michaelis–Menten</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exponential decay with offset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Damped sine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Two exponentials</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ParameterDialog</name>
    <message>
        <source>%1: the lower bound %2 is not below the upper bound %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the start %2 lies outside its bounds [%3, %4].</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: a fixed parameter needs its value in the start column.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every parameter is fixed: nothing is left to fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the %2 &quot;%3&quot; is not a finite number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lower bound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>upper bound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The starts cannot be estimated from the data of the fit tab.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parameters of the custom model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give a start for any parameter, bounds it must stay within, or fix it at its start. Empty cells leave the choice to the fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>parameter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fixed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Estimate starts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starts estimated from the data, for this model of the library</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only for the models of the library</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlotPanel</name>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Residuals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the residuals y - f(x) in a panel under the plot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error bars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show y ± σ for each point when a σ column is chosen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the fitted coefficients with their errors and r² on the plot; drag it to move it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logarithmic X axis; points with X ≤ 0 are left out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log Y</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logarithmic Y axis; points with Y ≤ 0 are left out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confidence band of the fitted curve and prediction band of new points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confidence band</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prediction band</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>±1σ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>95 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exclude points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag across points to exclude them from the next fit, or include them again. A click on a point, or Shift and drag, does the same in any mode.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include all points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>excluded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>confidence band</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>prediction band</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>residual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 point excluded from the next fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 points excluded from the next fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 point with a value ≤ 0 is not on the logarithmic axes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 points with values ≤ 0 are not on the logarithmic axes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the X and Y columns on the data tab first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Columns %1 and %2 hold no pair of numbers to plot.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 points.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 points; %2 rows without two numbers were left out.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The σ column holds relative weights: no error bars.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no fitted curve yet: compute the coefficients on the fit tab first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The curve needs data with at least two different X values.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Curve drawn in %1 steps, the most that are drawn.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Curve drawn in %1 steps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The bands need the fit&apos;s coefficients: fit again on the fit tab.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No bands: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit label needs the fit&apos;s coefficients: fit again on the fit tab.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot save %1: give the file a suffix (.png, .svg or .pdf).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot save %1: unknown image type or the file cannot be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot save %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save plot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plot size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SVG drawing (*.svg)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF document (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit is doubtful: its bands and label may mislead; the report says why.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>doubtful fit: see the report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>r² (uncentered) = %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PointExclusion</name>
    <message>
        <source>exclude row %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exclude %1 points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>include row %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>include %1 points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exclude %1 and include %2 points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>include all points</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportFile</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file system took no more bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file system kept only part of the file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Widget</name>
    <message>
        <source>Widget</source>
        <translation>tamsel</translation>
    </message>
    <message>
        <source>根据散点数据拟合函数曲线</source>
        <translation>Fit function curves to scatter data</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Theme</translation>
    </message>
    <message>
        <source>更改界面主题风格</source>
        <translation>Change the interface theme</translation>
    </message>
    <message>
        <source>关于...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>关于本软件...</source>
        <translation>About this software...</translation>
    </message>
    <message>
        <source>输入</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>绘图</source>
        <translation>Plot</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>加载</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>从文件加载数据</source>
        <translation>Load data from a file</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>保存数据到文件</source>
        <translation>Save the data to a file</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>刷新表格并初始化X轴和Y轴数据</source>
        <translation>Refresh the table and reset the X and Y data columns</translation>
    </message>
    <message>
        <source>X轴数据(列)</source>
        <translation>X data (column)</translation>
    </message>
    <message>
        <source>选择作为X轴数据输入的列</source>
        <translation>Choose the column that holds the X data</translation>
    </message>
    <message>
        <source>Y轴数据(列)</source>
        <translation>Y data (column)</translation>
    </message>
    <message>
        <source>选择作为Y轴数据输入的列</source>
        <translation>Choose the column that holds the Y data</translation>
    </message>
    <message>
        <source>输入单元格坐标</source>
        <translation>Coordinates of the current cell</translation>
    </message>
    <message>
        <source>输入框</source>
        <translation>Input box</translation>
    </message>
    <message>
        <source>展开</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>展开输入框</source>
        <translation>Expand the input box</translation>
    </message>
    <message>
        <source>X轴</source>
        <translation>X axis</translation>
    </message>
    <message>
        <source>显示轴标题</source>
        <translation>Show axis title</translation>
    </message>
    <message>
        <source>输入X轴标题</source>
        <translation>Enter the X axis title</translation>
    </message>
    <message>
        <source>小数位数</source>
        <translation>Decimals</translation>
    </message>
    <message>
        <source>X轴数据及绘图坐标数字显示的小数位数</source>
        <translation>Decimals shown for the X data and the plot&apos;s X coordinates</translation>
    </message>
    <message>
        <source>科学记数法</source>
        <translation>Scientific notation</translation>
    </message>
    <message>
        <source>X轴数据及绘图坐标是否采用科学计数法</source>
        <translation>Show the X data and the plot&apos;s X coordinates in scientific notation</translation>
    </message>
    <message>
        <source>Y轴</source>
        <translation>Y axis</translation>
    </message>
    <message>
        <source>输入Y轴标题</source>
        <translation>Enter the Y axis title</translation>
    </message>
    <message>
        <source>Y轴数据及绘图坐标数字显示的小数位数</source>
        <translation>Decimals shown for the Y data and the plot&apos;s Y coordinates</translation>
    </message>
    <message>
        <source>Y轴数据及绘图坐标是否采用科学计数法</source>
        <translation>Show the Y data and the plot&apos;s Y coordinates in scientific notation</translation>
    </message>
    <message>
        <source>显示图表标题</source>
        <translation>Show chart title</translation>
    </message>
    <message>
        <source>是否在绘图中显示标题</source>
        <translation>Show the title in the plot</translation>
    </message>
    <message>
        <source>输入图表标题</source>
        <translation>Enter the chart title</translation>
    </message>
    <message>
        <source>显示图例</source>
        <translation>Show legend</translation>
    </message>
    <message>
        <source>是否显示图例标签</source>
        <translation>Show the legend labels</translation>
    </message>
    <message>
        <source>刷新绘图显示</source>
        <translation>Refresh the plot</translation>
    </message>
    <message>
        <source>设置绘图</source>
        <translation>Plot settings</translation>
    </message>
    <message>
        <source>设置绘图参数</source>
        <translation>Set the plot parameters</translation>
    </message>
    <message>
        <source>设置大小</source>
        <translation>Set size</translation>
    </message>
    <message>
        <source>设置绘图区域大小</source>
        <translation>Set the size of the plot area</translation>
    </message>
    <message>
        <source>自适应大小</source>
        <translation>Fit to area</translation>
    </message>
    <message>
        <source>自适应绘图区域大小</source>
        <translation>Fit the plot to the available area</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save the image</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制图片到剪贴板</source>
        <translation>Copy the image to the clipboard</translation>
    </message>
    <message>
        <source>方法</source>
        <translation>Method</translation>
    </message>
    <message>
        <source>选择拟合的函数类型</source>
        <translation>Choose the type of function to fit</translation>
    </message>
    <message>
        <source>自定义表达式，支持简单函数</source>
        <translation>Custom expression; simple functions are supported</translation>
    </message>
    <message>
        <source>多项式</source>
        <translation>Polynomial</translation>
    </message>
    <message>
        <source>指数</source>
        <translation>Exponential</translation>
    </message>
    <message>
        <source>对数</source>
        <translation>Logarithmic</translation>
    </message>
    <message>
        <source>乘幂</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>多项式次数</source>
        <translation>Polynomial degree</translation>
    </message>
    <message>
        <source>输入多项式函数的次数，最小次数为1</source>
        <translation>Enter the degree of the polynomial, at least 1</translation>
    </message>
    <message>
        <source>设置截距</source>
        <translation>Fix intercept</translation>
    </message>
    <message>
        <source>输入截距数值</source>
        <translation>Enter the intercept value</translation>
    </message>
    <message>
        <source>X点</source>
        <translation>X point</translation>
    </message>
    <message>
        <source>给定X值</source>
        <translation>Given X value</translation>
    </message>
    <message>
        <source>计算Y值</source>
        <translation>Compute Y</translation>
    </message>
    <message>
        <source>根据给定的X值计算Y值</source>
        <translation>Compute Y from the given X value</translation>
    </message>
    <message>
        <source>根据给定的X值计算Y值结果</source>
        <translation>Y computed from the given X value</translation>
    </message>
    <message>
        <source>输出系数的小数位数</source>
        <translation>Decimals of the output coefficients</translation>
    </message>
    <message>
        <source>输出系数是否采用科学计数法</source>
        <translation>Show the output coefficients in scientific notation</translation>
    </message>
    <message>
        <source>计算系数</source>
        <translation>Compute coefficients</translation>
    </message>
    <message>
        <source>根据输入散点数据计算拟合曲线的系数</source>
        <translation>Compute the coefficients of the fitted curve from the scatter data</translation>
    </message>
    <message>
        <source>曲线细化</source>
        <translation>Refine curve</translation>
    </message>
    <message>
        <source>是否对拟合曲线进行细化</source>
        <translation>Refine the fitted curve</translation>
    </message>
    <message>
        <source>细化等级n，原X轴范围按10^n分割</source>
        <translation>Refinement level n: the X range is divided into 10^n steps</translation>
    </message>
    <message>
        <source>更新曲线</source>
        <translation>Update curve</translation>
    </message>
    <message>
        <source>更新绘图显示并添加拟合的函数曲线</source>
        <translation>Update the plot and add the fitted function curve</translation>
    </message>
    <message>
        <source>Y点</source>
        <translation>Y point</translation>
    </message>
    <message>
        <source>给定Y值</source>
        <translation>Given Y value</translation>
    </message>
    <message>
        <source>计算X值</source>
        <translation>Compute X</translation>
    </message>
    <message>
        <source>根据给定的Y值计算X值</source>
        <translation>Compute X from the given Y value</translation>
    </message>
    <message>
        <source>根据给定的Y值计算X值结果</source>
        <translation>X computed from the given Y value</translation>
    </message>
</context>
<context>
    <name>dataio</name>
    <message>
        <source>unexpected text after the closing quote of a field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unterminated quoted field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>too many cells: %1 rows by %2 columns exceed the %3 cells a table can take</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>reading was cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to read the text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is larger than %1, the largest size that can be loaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file holds a NUL character, it is not a text file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file ends in the middle of a UTF-16 character</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot read the file as UTF-16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot read the file as UTF-8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is not UTF-8; it was read as Windows-1252.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot read the file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is not open for reading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a FIFO (named pipe), not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a socket, not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a device, not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot open the file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a NUL character</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a broken character (a lone UTF-16 surrogate)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the title of column %1 holds %2, which a text file cannot keep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cell %1%2 holds %3, which a text file cannot keep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file system took no more bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write the file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to write the table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file system kept %1 of the %2 bytes written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>dataio::DataSet</name>
    <message>
        <source>empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a formula without a value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a finite number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>σ not positive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1: σ (column %2) is %3; σ must be positive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 more rows with σ ≤ 0.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1: column %2 is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1: column %2 is not a number: &quot;%3&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1: the formula in column %2 has no value: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1: column %2 is not finite: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>row %1: σ in column %2 is not positive: %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>fitting</name>
    <message>
        <source>The fit needs at least 1 usable point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit needs at least %1 usable points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the data has none.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the data has only 1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the data has only %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit leaves the range of numbers; try shifting or rescaling x, or dividing y by a power of ten.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The logarithmic model needs x &gt; 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The power model needs x &gt; 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, and 1 point has x ≤ 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, and %2 points have x ≤ 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 point has a value that is not a finite number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 points have values that are not finite numbers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The polynomial degree must be from 1 to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no fitted function.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The level of a band must lie between 0 and 1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit has no standard errors, so it has no band: it needs more points than coefficients and coefficients that the data determine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>solved exactly: the model is linear in its coefficients</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>converged: the sum of squares no longer decreased</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>converged: the coefficients no longer changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>converged: the residuals are orthogonal to the model&apos;s derivatives</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>converged: the model passes through every point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped at the iteration limit without converging</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stalled: no step reduced the sum of squares</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The iteration stopped at its limit before it converged: the result may not be the best fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The iteration stalled before it converged: the result may not be the best fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data cannot determine the coefficients: other values fit as well.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data cannot determine %1: other values fit as well.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data cannot determine %1 apart: other combinations of their values fit as well.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ended at a bound: the best fit may lie beyond it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ended at bounds: the best fit may lie beyond them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The model fits the data no better than a constant (r^2 &lt;= 0).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The result is the start the iteration began with: the fit found no way to improve it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give start values closer to the expected answer, or rescale x and y to ordinary sizes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fix one of these coefficients, remove one from the model, or use data that separates their effects.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Widen the bound if the model allows it, or fix the coefficient at the bound.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check that the model suits the data, and give start values of the right size.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give other start values: at this start the model does not change with its coefficients.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The exponential fit did not converge from the log-linear start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With a fixed a the fit needs an x other than 1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The logarithmic fit needs at least 2 distinct x values.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit of %1 did not converge from any start; the function may be undefined at the data or need other parameters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The expression uses %1, the values being fitted: a model can depend only on x and its parameters. Write the model as the right-hand side of y = f(x), e.g. a*x+b.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The expression uses X but not x: the variable of a model is written x, in lower case.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The expression does not use x, so it cannot follow the data: %1 would all be fitted as constants. The variable of a model is written x, e.g. a*x+b.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The expression is not valid: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The expression has no parameter to fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The expression has %1 parameters; a fit takes at most %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The function %1 is not defined at every point.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit of %1 ended where the function is not defined at every point.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The σ column and the data differ in length (%1 and %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The σ of point %1 is %2: every σ must be positive, since the point&apos;s weight is 1/σ².</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parameter settings apply to custom expressions only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every parameter is fixed: there is nothing to fit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The setting &quot;%1&quot; does not begin with the name of a parameter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the setting has no value after &quot;=&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the value must be a finite number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the bracket of the bounds is not closed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the bounds need a comma between the lower and the upper one, e.g. [0, 1].</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; cannot follow here; write %1=value, %1==value (fixed), %1 [lower, upper] or %1=value [lower, upper].</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is set twice after the expression.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>x is the variable of the model, not a parameter: it cannot be set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a parameter of the expression (its parameters are %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the bounds [%2, %3] hold no value: the lower one exceeds the upper.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is fixed but has no value: write %1==value.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the value %2 lies outside its bounds [%3, %4].</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The x and y columns differ in length (%1 and %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many points.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown function type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The intercept is not a finite number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The value and the range must be finite numbers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fitted function is constant: every x gives y=%1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No x in [%1, %2] gives y=%3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A polynomial of degree %1 needs at least %2 distinct nonzero x values; the data has %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A polynomial of degree %1 needs at least %2 distinct x values; the data has %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The x values cannot determine a polynomial of degree %1: they are too close together for that degree.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The polynomial fit has no finite solution.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>With a fixed at 0 the function is 0 everywhere and b cannot be determined.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit needs at least 2 distinct x values.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit needs at least an x other than 1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit needs at least an x other than 0.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; %2</source>
        <comment>two clauses of a sentence</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.</source>
        <comment>the end of a sentence</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>r^2 (uncentered)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The values are too small or too large for the statistics: their squares leave the range of numbers, so r^2, the standard errors and the sums of squares may be wrong or missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fit has as many coefficients as points: it passes through every point, and nothing is left to estimate the errors from.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rescale y (and σ) to ordinary sizes, e.g. by a power of ten, and fit again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use more points than coefficients, or a model with fewer coefficients.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>plotview::PlotStyleDialog</name>
    <message>
        <source>Plot style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Point colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marker size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Curve colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a colour</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quenth</name>
    <message>
        <source>expression is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>syntax error at position %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected end of expression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected number %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected name %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected character %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>missing &apos;)&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expression is nested too deeply (more than %1 levels)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the number %1 is too large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown function %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expected &apos;(&apos; after %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown name %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>function %1 takes at least 1 argument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>function %1 takes at least %2 arguments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>function %1 takes %2 or %3 arguments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>function %1 takes 1 argument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>function %1 takes %2 arguments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expected a cell label after %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 in the range %2 is no cell label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the range %1 reaches beyond the last row or column of a table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the range %1 must stand alone as an argument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the range %1 has %2 cells, more than the %3 a formula may use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the ranges of the formula have more than the %1 cells a formula may use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the range %1 must be an argument of min, max, sum, prod, mean or count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>division by zero</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sqrt of a negative number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of zero</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of a negative number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of a number outside [-1, 1]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zero raised to a negative power</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>negative number raised to a non-integer power</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>result is not a finite number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of a number below 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>round to a non-integer number of decimals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expected %1 values, got %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no program to compile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the point variable is not a variable of the programs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the programs do not share their variables</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tamsel</name>
    <message>
        <source>Fits function curves to scatter data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Render the window off screen at its initial size, save it as PNG to &lt;file&gt; and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interface language: en (English) or zh (Chinese); the system&apos;s language by default.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load the data file &lt;file&gt; into the input table.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit and plot the loaded data, save a PNG picture of each tab into &lt;directory&gt; and exit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write the formula cells&apos; trace lines to standard error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tamsel: --screenshot needs a file name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tamsel: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start tamsel in a desktop session, or render it with --screenshot FILE.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tamsel: unknown language %1 (use en or zh)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tamsel: screenshots failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tamsel: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tamsel: screenshot failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the window could not be rendered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the window has no tabs to render</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot create %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tamsel::Window</name>
    <message>
        <source>Load data…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save as…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1[*] — tamsel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table has changes that are not saved. Save them before closing?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The changes to %1 are not saved. Save them before closing?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;tamsel&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;Fits function curves to scatter data.&lt;/p&gt;&lt;p&gt;Built with Qt %2, running on Qt %3.&lt;/p&gt;&lt;p&gt;MIT licence&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About tamsel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tamsel — curve fitting[*]</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tamsel::app::Application</name>
    <message>
        <source>There was not enough memory to complete the last action. It was stopped; the window and its data are still there. Closing other programs or working on a smaller table may help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last action stopped with an unexpected error and did not complete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last action stopped with an unexpected error and did not complete: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tamsel::app::LongJob</name>
    <message>
        <source>Cancelling…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory for this.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the work stopped with an error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the work stopped with an error: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
