/*
 * Turns the arguments after "fit" into a BatchOptions, or into a BatchStop holding a text and an
 * exit code when help is asked for or something is wrong. readBatchArguments declares the options,
 * parses them and checks them one after another, returning at the first problem. The model steps
 * depend on their order: readModel sets the kind that --start and --intercept are checked against,
 * and checkModel tries the expression once the settings of --start are attached. No data file is
 * opened on the way, and the functions share no state beyond the values they pass on.
 */
#include "batchoptions.h"

#include <quenth/quenth.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <array>
#include <charconv>
#include <cmath>

namespace tamsel::app {

namespace {

// Gives the free functions here a tr() with the translation context "Batch", which they would
// otherwise need a QObject for. The translations are found by that context name, so renaming it
// detaches the existing ones.
class Text {
    Q_DECLARE_TR_FUNCTIONS(Batch)
};

// A whole number written with ASCII digits only, as --jobs and poly:N take it (no sign, no
// blanks, nothing a locale could change).
std::optional<int> wholeNumber(QStringView text)
{
    // Nine digits are at most 999999999, which fits an int, so the conversion below cannot
    // overflow and its error code need not be looked at. Longer texts are refused even when they
    // are only leading zeros.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    std::array<char, 10> digits{};
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The check is made on the full UTF-16 unit before it is narrowed to char, so digits of
        // other scripts are refused rather than cut down to some ASCII character.
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digits[std::size_t(i)] = char(c);
    }
    int value = 0;
    // The end of the range is the text's length, not the array's, so the unused zero bytes are not
    // read. "007" gives 7.
    std::from_chars(digits.data(), digits.data() + text.size(), value);
    return value;
}

// The names listed here are the ones readModel accepts, so the two have to change together. The
// text is looked up on each call, not kept in a static, and so follows the translator installed at
// that moment.
QString modelsHelp()
{
    return Text::tr("Models (--model):\n"
                    "  poly:N       polynomial of degree N (linear is poly:1)\n"
                    "  exp          y = a·e^(bx)\n"
                    "  expbase      y = a·b^x\n"
                    "  log          y = a + b·ln x\n"
                    "  power        y = a·x^b\n"
                    "  EXPRESSION   a custom model in x, e.g. \"a*exp(-b*x)+c\"\n");
}

QString columnsHelp()
{
    return Text::tr("Columns (--x, --y, --sigma) are given by their 1-based position (a whole number)\n"
                    "or by the text of their header cell. Cells holding a formula (a text starting\n"
                    "with \"=\") are not evaluated: their rows are skipped and named.\n");
}

// The numbers are written out in the text and have to agree with the values of BatchExit.
QString exitHelp()
{
    return Text::tr("Exit codes:\n"
                    "  0   every file gave a sound fit\n"
                    "  1   every file gave a fit, some of them doubtful\n"
                    "  2   some file gave no fit\n"
                    "  64  the command line is wrong; nothing was fitted\n"
                    "  73  the results could not be written\n");
}

// Wraps a message that is already translated, without a line break of its own, into the stop for a
// wrong command line: the command's name before it, the hint at --help on a second line, and a
// closing line break.
BatchStop usageError(const QString &message)
{
    return {BatchExit::Usage,
            QStringLiteral("tamsel fit: ") + message + u'\n' + Text::tr("Try \"tamsel fit --help\" for the options.")
                + u'\n'};
}

} // namespace

QString countText(qint64 value)
{
    // The longest qint64 takes 20 characters with its sign, so 24 are enough. to_chars writes no
    // terminating zero, which is why the length is passed on explicitly.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

std::optional<QString> readModel(const QString &text, fitting::FitRequest &request)
{
    // Two forms are kept: the lower-case one is compared with the model names, so "Poly:3" and
    // "EXP" work, while the trimmed one keeps its letter case for messages and for a custom
    // expression.
    const QString model = text.trimmed();
    const QString word = model.toLower();
    if (model.isEmpty())
        return Text::tr("--model is empty: give poly:N, exp, expbase, log, power or an expression in x.");
    if (word == QLatin1String("linear")) {
        request.kind = fitting::ModelKind::Polynomial;
        request.degree = 1;
        return std::nullopt;
    }
    // The prefix is only a first filter; the part before the colon has to be exactly "poly" or
    // "polynomial". "poly:3" splits into "poly" and "3", whereas a text such as "polyx+a" drops
    // through to the custom expression.
    if (word.startsWith(QLatin1String("poly"))) {
        const qsizetype colon = word.indexOf(u':');
        const QStringView name = QStringView(word).left(colon < 0 ? word.size() : colon);
        if (name == QLatin1String("poly") || name == QLatin1String("polynomial")) {
            const std::optional<int> degree =
                colon < 0 ? std::nullopt : wholeNumber(QStringView(word).mid(colon + 1).trimmed());
            // A missing colon and an unreadable number both arrive here as an absent degree, so a
            // bare "poly" gets the same message as "poly:0". Both texts go into one arg() call, so
            // that a "%2" typed by the user is not taken for a placeholder.
            if (!degree || *degree < 1 || *degree > fitting::maxPolynomialDegree)
                return Text::tr("--model %1: give the polynomial's degree from 1 to %2, e.g. poly:3.")
                    .arg(model, countText(fitting::maxPolynomialDegree));
            request.kind = fitting::ModelKind::Polynomial;
            request.degree = *degree;
            return std::nullopt;
        }
    }
    constexpr std::array<std::pair<const char *, fitting::ModelKind>, 4> named{{
        {"exp", fitting::ModelKind::Exponential},
        {"expbase", fitting::ModelKind::ExponentialBase},
        {"log", fitting::ModelKind::Logarithmic},
        {"power", fitting::ModelKind::Power},
    }};
    // The whole word has to match: "exp" selects the built-in model, but "exp(-b*x)" matches
    // nothing here and becomes a custom expression.
    for (const auto &[name, kind] : named) {
        if (word == QLatin1String(name)) {
            request.kind = kind;
            return std::nullopt;
        }
    }
    // Whatever is left counts as an expression, so a misspelt model name is not noticed here and
    // first meets the engine in checkModel.
    request.kind = fitting::ModelKind::Custom;
    request.expression = model;
    return std::nullopt;
}

std::optional<QString> checkModel(const BatchFit &fit)
{
    if (fit.request.kind != fitting::ModelKind::Custom)
        return std::nullopt;
    // The engine reads the expression and its parameter settings before it looks at the points;
    // one point is enough for it to say whether it can work with them, and costs nothing.
    const double one = 1.0;
    // Parsing comes first, so a text that cannot be read is reported with the parser's own message
    // and no fit is tried.
    const fitting::Expected<fitting::ModelText> text = fitting::parseModelText(fit.request.expression);
    if (!text)
        return Text::tr("the model %1: %2").arg(fit.request.expression, text.error().message);
    // The single point (1, 1) serves as x and y alike. Only the two error kinds that speak about
    // the expression or its settings count; any other failure may come from having just one point
    // and says nothing about the real files, so it is ignored.
    const fitting::Expected<fitting::FitResult> tried = fitting::fit(fit.request, {&one, 1}, {&one, 1});
    if (!tried
        && (tried.error().kind == fitting::ErrorKind::BadExpression
            || tried.error().kind == fitting::ErrorKind::InvalidInput))
        return Text::tr("the model %1: %2").arg(fit.request.expression, tried.error().message);
    return std::nullopt;
}

// Only the first problem is reported, in the order of the checks below: without a file and without
// --y, the message is about the file. Returning early also means that a BatchOptions comes out
// only after the last check has passed.
std::variant<BatchOptions, BatchStop> readBatchArguments(const QStringList &arguments, int cores)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Text::tr("Fits one model to the data of every FILE, with no window, and writes one result per file "
                 "(JSON lines by default) to standard output or into a folder."));
    parser.addPositionalArgument(QStringLiteral("FILE"), Text::tr("Data files (CSV, TSV, blank separated)."),
                                 QStringLiteral("FILE..."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, Text::tr("Show this help."));
    const QCommandLineOption x(QStringLiteral("x"), Text::tr("The column of x."), QStringLiteral("COL"));
    const QCommandLineOption y(QStringLiteral("y"), Text::tr("The column of y."), QStringLiteral("COL"));
    const QCommandLineOption sigma(QStringLiteral("sigma"),
                                   Text::tr("The column of the standard deviations of y (weights)."),
                                   QStringLiteral("COL"));
    const QCommandLineOption relative(QStringLiteral("relative-sigma"),
                                      Text::tr("Only the ratios of the σ column count; the errors are scaled by the "
                                               "fit's scatter."));
    const QCommandLineOption model(QStringLiteral("model"), Text::tr("The model (see below)."),
                                   QStringLiteral("MODEL"));
    const QCommandLineOption start(QStringLiteral("start"),
                                   Text::tr("Settings of a custom model's parameters: starts, bounds, fixed values, "
                                            "e.g. \"b1=500, b2=1e-4 [0, 1], c==0\"."),
                                   QStringLiteral("SETTINGS"));
    const QCommandLineOption intercept(QStringLiteral("intercept"),
                                       Text::tr("Fix the model's value at its anchor point (x = 0, or x = 1 for log "
                                                "and power) to V."),
                                       QStringLiteral("V"));
    const QCommandLineOption json(QStringLiteral("json"), Text::tr("Write JSON lines, one per file (the default)."));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 Text::tr("Write a CSV table with a row per file (with --out: each file's CSV "
                                          "report)."));
    const QCommandLineOption markdown(QStringLiteral("markdown"), Text::tr("Write each file's report in Markdown."));
    const QCommandLineOption out(QStringLiteral("out"),
                                 Text::tr("Write one report per file into DIR (NAME.fit.json, .csv or .md) instead "
                                          "of standard output."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption jobs(
        QStringLiteral("jobs"),
        Text::tr("Fit N files at the same time (default: the %1 cores of this machine).").arg(countText(cores)),
        QStringLiteral("N"));
    const QCommandLineOption language(QStringLiteral("lang"),
                                      Text::tr("The language of the messages and reports: en (the default) or zh."),
                                      QStringLiteral("LANG"));
    parser.addOptions({help, x, y, sigma, relative, model, start, intercept, json, csv, markdown, out, jobs, language});

    // parse() expects the program's name as its first element and skips it, hence the one put in
    // front. Unlike process(), it neither prints nor exits, which leaves both to the caller.
    if (!parser.parse(QStringList{QStringLiteral("tamsel fit")} + arguments))
        return usageError(parser.errorText());
    // Help is answered before the required options are checked, so "--help" alone is enough; an
    // argument that cannot be parsed still comes first.
    if (parser.isSet(help)) {
        // The parser names the program by its path, on a first line in the language of the help;
        // the command is "tamsel fit".
        QString text = parser.helpText();
        const QString program = QCoreApplication::instance() && !QCoreApplication::arguments().isEmpty()
            ? QCoreApplication::arguments().constFirst()
            : QStringLiteral("<executable_name>");
        const qsizetype at = text.indexOf(program);
        // The name is replaced only when it stands on the first line, so the same text further
        // down in an option's description stays as it is.
        if (at >= 0 && at < text.indexOf(u'\n'))
            text.replace(at, program.size(), QLatin1String("tamsel fit"));
        return BatchStop{BatchExit::Sound, text + u'\n' + modelsHelp() + u'\n' + columnsHelp() + u'\n' + exitHelp()};
    }

    BatchOptions options;
    options.files = parser.positionalArguments();
    if (options.files.isEmpty())
        return usageError(Text::tr("no data file given."));
    for (const QCommandLineOption &required : {x, y, model}) {
        if (!parser.isSet(required))
            return usageError(Text::tr("--%1 is missing.").arg(required.names().constFirst()));
    }

    BatchFit &fit = options.fit;
    // Trimming comes before the empty check, so a value of blanks only is refused like an empty
    // one.
    fit.x_column = parser.value(x).trimmed();
    fit.y_column = parser.value(y).trimmed();
    if (fit.x_column.isEmpty() || fit.y_column.isEmpty())
        return usageError(Text::tr("--x and --y need a column: its position or its header."));
    if (fit.x_column == fit.y_column)
        return usageError(Text::tr("--x and --y name the same column (%1): a fit of a column against itself "
                                   "is y = x.")
                              .arg(fit.x_column));
    if (parser.isSet(sigma)) {
        fit.sigma_column = parser.value(sigma).trimmed();
        if (fit.sigma_column->isEmpty())
            return usageError(Text::tr("--sigma needs a column: its position or its header."));
    }
    // This has to follow the reading of --sigma, because it looks at sigma_column to know whether
    // there is a column to be relative about.
    if (parser.isSet(relative)) {
        if (!fit.sigma_column)
            return usageError(Text::tr("--relative-sigma needs a σ column (--sigma)."));
        fit.sigma_mode = dataio::SigmaMode::Relative;
    }

    // fit.model stays as the user typed it, while readModel puts what the engine needs into
    // fit.request; the settings of --start are later added to the request only.
    fit.model = parser.value(model).trimmed();
    if (const std::optional<QString> problem = readModel(fit.model, fit.request))
        return usageError(*problem);
    if (parser.isSet(start)) {
        if (fit.request.kind != fitting::ModelKind::Custom)
            return usageError(Text::tr("--start: parameter settings apply to custom expressions only."));
        // The settings go where the fit tab keeps them, after the expression, so that the report
        // shows them as it shows the window's.
        const QString settings = parser.value(start).trimmed();
        // The first ";" separates the expression from its settings, and commas separate the
        // settings. With --start "c==0", "a*x+c" becomes "a*x+c; c==0", and "a*x+c; a=2" becomes
        // "a*x+c; a=2, c==0".
        if (!settings.isEmpty())
            fit.request.expression +=
                (fit.request.expression.contains(u';') ? QLatin1String(", ") : QLatin1String("; ")) + settings;
    }
    if (parser.isSet(intercept)) {
        if (fit.request.kind == fitting::ModelKind::Custom)
            return usageError(Text::tr("--intercept: a custom expression has no fixed intercept; write the value "
                                       "into the expression instead."));
        const QString text = parser.value(intercept);
        const std::optional<double> value = quenth::read_number(text);
        // A number that reads as infinite or NaN is refused as well, since the model could not be
        // fixed at such a value.
        if (!value || !std::isfinite(*value))
            return usageError(Text::tr("--intercept: \"%1\" is not a finite number.").arg(text));
        fit.request.intercept = value;
    }
    // Run after the settings were attached, so that a mistake in --start also stops the command
    // here. The built-in models pass at once.
    if (const std::optional<QString> problem = checkModel(fit))
        return usageError(*problem);

    // The flags are counted because any two of them contradict each other. --json matters only for
    // this count; the format it asks for is also the fallback below.
    const int formats = int(parser.isSet(json)) + int(parser.isSet(csv)) + int(parser.isSet(markdown));
    if (formats > 1)
        return usageError(Text::tr("choose one of --json, --csv and --markdown."));
    options.format = parser.isSet(csv) ? BatchFormat::Csv
        : parser.isSet(markdown)       ? BatchFormat::Markdown
                                       : BatchFormat::JsonLines;
    if (parser.isSet(out)) {
        // The folder is taken untrimmed, as blanks can belong to a path. An empty value must not
        // get through, because an empty out_dir means standard output.
        options.out_dir = parser.value(out);
        if (options.out_dir.isEmpty())
            return usageError(Text::tr("--out needs a folder."));
    }

    // A core count of zero or less, as when the number is unknown, falls back to one job, so jobs
    // is at least 1 with or without --jobs.
    options.jobs = cores > 0 ? cores : 1;
    if (parser.isSet(jobs)) {
        const std::optional<int> count = wholeNumber(parser.value(jobs));
        if (!count || *count < 1)
            return usageError(Text::tr("--jobs: \"%1\" is not a whole number of at least 1.").arg(parser.value(jobs)));
        options.jobs = *count;
    }
    // Without --lang the language stays absent instead of being set to English here, so the caller
    // can still tell that none was asked for.
    if (parser.isSet(language)) {
        options.language = languageFromName(parser.value(language));
        if (!options.language)
            return usageError(Text::tr("--lang: unknown language %1 (use en or zh).").arg(parser.value(language)));
    }
    return options;
}

} // namespace tamsel::app
