/*
 * Tests the money and instalment arithmetic directly, then drives the calculator windows with
 * simulated keys and clicks. The arithmetic tests call free functions and compare either an exact
 * count of ten-thousandths or a failure. The window tests start from a fresh fake platform, open a
 * form, type into its named fields, press its button, and read back result fields, list rows,
 * focus and recorded messages. The fake platform is shared state: it supplies the clock, which
 * must be set before a window opens, and it collects the message boxes that a test expects or
 * rules out.
 */
#include "ambiente.h"
#include "plataformafalsa.h"

#include "frmcalculardias.h"
#include "frmcalendario.h"
#include "frmjurosdesconto.h"
#include "frmjurosparcelado.h"
#include "janelacalculo.h"
#include "janelas.h"
#include "listatabela.h"
#include "moeda.h"
#include "parcelamento.h"
#include "seletordata.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

namespace {

// Everything in the box replaced by `texto`, typed key by key.
void digitar(QLineEdit *campo, const QString &texto)
{
    // The old text is removed with its own Delete key because `texto` may be empty. Typing over
    // the selection would then send no key at all and leave the earlier value in the box.
    campo->setFocus();
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Delete);
    QTest::keyClicks(campo, texto);
}

// A date typed into a picker: the digits only, as the slashes come by themselves.
void digitarData(SeletorData *seletor, const QString &data)
{
    // "31/02/2008" is sent as 31022008. A short text such as "01/01/" sends only 0101, and an
    // empty one just clears the field, which is how the tests produce incomplete and empty dates.
    digitar(seletor->campo(), QString(data).remove(u'/'));
}

// The widget whose background a field paints: the picker paints its text field.
const QWidget *superficie(const QWidget *campo)
{
    // The cast gives null for anything that is not a picker, so an ordinary field is its own
    // surface.
    if (auto *seletor = qobject_cast<const SeletorData *>(campo))
        return seletor->campo();
    return campo;
}

// Gives the Base colour, the one painted behind text, so line edits, the combo box and the picker
// can be compared alike.
QColor corDe(const QWidget *campo)
{
    return superficie(campo)->palette().color(QPalette::Base);
}

// The widget that now has the keyboard focus, the picker standing for its text field.
QString focado()
{
    // Focus can be nowhere, for instance while no window is active. That gives an empty name,
    // which matches no field, so a comparison fails instead of following a null pointer.
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return {};
    // Inside a picker the focus is on the inner text field, so its parent is examined. The name
    // returned is then the one the test tables use, such as "txtdata".
    if (auto *seletor = qobject_cast<SeletorData *>(w->parentWidget()))
        return seletor->objectName();
    return w->objectName();
}

// Turns an optional amount into an optional integer, keeping "no value" apart from zero. Tests
// call it as `::contagem` because their fetched variable of the same name hides it.
std::optional<qint64> contagem(const std::optional<Moeda> &m)
{
    return m ? std::optional<qint64>(m->contagem()) : std::nullopt;
}

// Serves both as the default locale for the whole run and as an explicit argument in the rows of
// `formatos_data`.
const QLocale Brasil(QLocale::Portuguese, QLocale::Brazil);

// The lowest qint64 is free to act as a marker because the accepted amounts are symmetric, from
// -Moeda::Maximo to Moeda::Maximo. One step below -Moeda::Maximo would be this very number, and
// the tables expect that step to fail.
constexpr qint64 Falha = std::numeric_limits<qint64>::min(); // a conversion or operation that must fail

// A 1 × 1 red GIF.
const QByteArray GifVermelho = QByteArray::fromHex("47494638396101000100800000ff00000000002c00000000010001000002024401003b");

} // namespace

// Qt Test runs the private slots in the order of their declaration and pairs `x` with `x_data` by
// name, so renaming one means renaming the other. `init` and `cleanup` run around every data row,
// not just once per function, so a row cannot rely on windows or messages from the row before it.
class tst_calculators : public QObject
{
    Q_OBJECT

    PlataformaFalsa *plataforma = nullptr;

    // Opens a form and returns only when it is the active window, since key presses and focus
    // checks depend on that. A window that never becomes active ends the whole run through qFatal:
    // QVERIFY needs a void function, and carrying on would only give misleading focus failures.
    template <class T>
    T *abrir()
    {
        T *janela = mostrar<T>();
        if (!QTest::qWaitForWindowActive(janela))
            qFatal("window not active");
        return janela;
    }
    void clicar(QWidget *botao) { QTest::mouseClick(botao, Qt::LeftButton); }
    // Flattens the recorded message boxes into "text|title|icon|buttons" strings. One comparison
    // of lists then checks the number of messages, their order and their content together.
    QStringList mensagens() const
    {
        QStringList m;
        for (const auto &msg : plataforma->mensagens)
            m << msg.texto + u'|' + msg.titulo + u'|' + QString::number(msg.icone) + u'|'
                     + QString::number(int(msg.botoes));
        return m;
    }
    // Builds the same four-part string that `mensagens` gives for a warning titled "Erro" with
    // only an OK button. The two must keep the same order of parts and the same separator.
    static QString aviso(const QString &texto)
    {
        return texto + QStringLiteral("|Erro|") + QString::number(QMessageBox::Warning) + u'|'
               + QString::number(int(QMessageBox::Ok));
    }
    // Joins the three columns of each row, for example "1ª|31/01/2008|R$ 340", so a wrong row
    // shows up whole in the failure text.
    static QStringList linhasDe(const ListaTabela *lista)
    {
        QStringList l;
        for (int i = 0; i < lista->contagem(); ++i)
            l << lista->texto(i, 0) + u'|' + lista->texto(i, 1) + u'|' + lista->texto(i, 2);
        return l;
    }

private slots:
    // The expected window texts use a comma for decimals and a dot for thousands. Fixing the
    // default locale before the first window opens keeps the machine's own settings out of the
    // results.
    void initTestCase() { QLocale::setDefault(Brasil); }
    void init()
    {
        Ambiente::limpar();
        // `fundoDaCalculadoraDeDias` writes this picture into the application data folder, where
        // it would outlive its row. Removing it first keeps one row's picture from becoming the
        // background of the next.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/fundo.gif"));
        // A new object for each row means the message list starts empty, which the checks on
        // `mensagens` rely on.
        plataforma = new PlataformaFalsa;
    }
    void cleanup()
    {
        // The environment is cleared while the platform object still exists, and only then is the
        // object deleted.
        Ambiente::limpar();
        delete plataforma;
        plataforma = nullptr;
    }

    // From here to `etapasDoParcelamento` no window is opened; these tests call the calculation
    // functions directly.
    void lerNumero_data();
    void lerNumero();
    void moedaDeTexto_data();
    void moedaDeTexto();
    void moedaDeReal_data();
    void moedaDeReal();
    void aritmetica_data();
    void aritmetica();
    void formatos_data();
    void formatos();
    void etapasDoParcelamento_data();
    void etapasDoParcelamento();

    void jurosDescontoAoAbrir();
    void jurosDesconto_data();
    void jurosDesconto();
    void rotulosDaOperacao();
    void estouroDeJurosDesconto_data();
    void estouroDeJurosDesconto();
    void operacaoSoPelaLista();
    void enterComoTab_data();
    void enterComoTab();
    void coresDoFoco_data();
    void coresDoFoco();
    void corComAListaAberta_data();
    void corComAListaAberta();

    void parceladoAoAbrir();
    void parcelado_data();
    void parcelado();
    void falhasDoParcelado_data();
    void falhasDoParcelado();

    void dias_data();
    void dias();
    void diasComDataInvalida_data();
    void diasComDataInvalida();
    void fundoDaCalculadoraDeDias_data();
    void fundoDaCalculadoraDeDias();
    void calendarioAbreEmHoje();

    void nadaCortado_data();
    void nadaCortado();
};

// Expected values are the normalised text of the number read. Reading stops at the first character
// that cannot continue a number and keeps what came before it; if no digit came before, the result
// is 0 and not an error.
void tst_calculators::lerNumero_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("numero");
    QTest::newRow("vazio") << "" << "0";
    QTest::newRow("só brancos") << "   " << "0";
    QTest::newRow("letras") << "abc" << "0";
    QTest::newRow("inteiro") << "1000" << "1000";
    QTest::newRow("decimal") << "2.55555" << "2.55555";
    // The comma is not a decimal separator on input, although results are shown with one.
    // "1500,75" therefore reads as 1500, and the window tests repeat this case from the keyboard.
    QTest::newRow("vírgula para") << "1500,75" << "1500";
    QTest::newRow("um vírgula cinco") << "1,5" << "1";
    // White space is dropped wherever it stands, even between digits: " 1 2\t3 . 4 5 " becomes
    // 123.45. It does not end the number as a letter or a comma does.
    QTest::newRow("brancos em qualquer lugar") << " 1 2\t3 . 4 5 " << "123.45";
    QTest::newRow("quebras de linha") << "1\n2\r3" << "123";
    QTest::newRow("negativo") << "-5.5" << "-5.5";
    QTest::newRow("sinal e brancos") << "  -  7" << "-7";
    QTest::newRow("mais") << "+3" << "3";
    // The second sign stops the reading before any digit, giving 0. In "5-3" the sign comes after
    // a digit, so the 5 is kept.
    QTest::newRow("dois sinais") << "--5" << "0";
    QTest::newRow("sinal depois") << "5-3" << "5";
    QTest::newRow("só o sinal") << "-" << "0";
    QTest::newRow("ponto no começo") << ".5" << "0.5";
    QTest::newRow("ponto no fim") << "5." << "5";
    QTest::newRow("segundo ponto para") << "1.2.3" << "1.2";
    // Exponents are not understood: the letter e ends the number, so the result is 1 and not 1000.
    QTest::newRow("sem expoente") << "1e3" << "1";
    QTest::newRow("zeros à esquerda e à direita") << "007.500" << "7.5";
    // Zero has a single form, without sign or decimals.
    QTest::newRow("menos zero") << "-0.00" << "0";
    QTest::newRow("texto depois") << "12abc" << "12";
    // These are the Arabic-Indic digits for 12. They count as ordinary non-digits, so the result
    // is 0; a reader based on QChar::isDigit would accept them.
    QTest::newRow("algarismos de outra escrita") << QString::fromUtf8("١٢") << "0";
}

void tst_calculators::lerNumero()
{
    QFETCH(QString, texto);
    QFETCH(QString, numero);
    // The `::` is needed because the test slot has the same name as the free function and hides it
    // inside the class.
    QCOMPARE(::lerNumero(texto).texto(), numero);
}

// Counts are ten-thousandths, so 1.2345 is 12345. Digits beyond the fourth decimal are rounded to
// the nearest count, and an exact half goes to the even neighbour.
void tst_calculators::moedaDeTexto_data()
{
    QTest::addColumn<QString>("texto");
    // The LL suffixes in the rows matter: Qt Test checks that the streamed type is the column's
    // type, and a plain int is not accepted for a qint64 column.
    QTest::addColumn<qint64>("contagem");
    QTest::newRow("vazio") << "" << 0LL;
    QTest::newRow("quatro casas") << "1.2345" << 12345LL;
    // This is an exact half too: 25555.5 lies between 25555 and 25556, and the even one is 25556.
    QTest::newRow("acima da metade") << "2.55555" << 25556LL;
    // 2.55545 is 25554.5 counts and goes down to 25554, while 2.55535 in the next row is 25553.5
    // and goes up to the same 25554. Rounding halves upwards would give 25555 here.
    QTest::newRow("empate para o par abaixo") << "2.55545" << 25554LL;
    QTest::newRow("empate para o par acima") << "2.55535" << 25554LL;
    // One digit far to the right breaks the tie: 25554.50001 counts is more than a half, so it
    // goes up to 25555. The reader must not drop digits before deciding on the rounding.
    QTest::newRow("pouco acima do empate") << "2.555450001" << 25555LL;
    QTest::newRow("abaixo da metade") << "2.55554999" << 25555LL;
    QTest::newRow("empate negativo") << "-2.55555" << -25556LL;
    QTest::newRow("meio décimo de milésimo") << "0.00005" << 0LL;
    QTest::newRow("um e meio décimos de milésimo") << "0.00015" << 2LL;
    QTest::newRow("dez trilhões") << "10000000000000" << 100000000000000000LL;
    QTest::newRow("máximo") << "922337203685477.5807" << Moeda::Maximo;
    // The limit applies after rounding. The tail 5807.4999 rounds down to 5807 and fits, while
    // 58075 two rows below is 5807.5, goes to the even 5808 and fails.
    QTest::newRow("arredonda para o máximo") << "922337203685477.58074999" << Moeda::Maximo;
    QTest::newRow("além do máximo") << "922337203685477.5808" << Falha;
    QTest::newRow("arredonda para além") << "922337203685477.58075" << Falha;
    QTest::newRow("mínimo") << "-922337203685477.5807" << -Moeda::Maximo;
    // The negative limit is the mirror of the positive one. This value would still fit a qint64 as
    // a count, yet it must be refused.
    QTest::newRow("além do mínimo") << "-922337203685477.5808" << Falha;
    QTest::newRow("quatrilhão") << "1000000000000000" << Falha;
    QTest::newRow("muitos algarismos") << QString(400, u'9') << Falha;
    // The length of the text alone is no reason to fail: 400 leading zeros add nothing, and 7 is
    // 70000 counts. The row above has as many digits, but they are significant.
    QTest::newRow("muitos zeros à esquerda") << QString(400, u'0') + u'7' << 70000LL;
}

void tst_calculators::moedaDeTexto()
{
    QFETCH(QString, texto);
    QFETCH(qint64, contagem);
    // A failed conversion is an empty optional, so `Falha` is translated to nullopt before
    // comparing.
    QCOMPARE(::contagem(lerMoeda(texto)), contagem == Falha ? std::nullopt : std::optional<qint64>(contagem));
}

// Conversion from a double follows the same rule of halves to even, but it works on the binary
// value after scaling by 10000.
void tst_calculators::moedaDeReal_data()
{
    QTest::addColumn<double>("numero");
    QTest::addColumn<qint64>("contagem");
    QTest::newRow("zero") << 0.0 << 0LL;
    QTest::newRow("um terço") << 1000.0 / 3 << 3333333LL;
    QTest::newRow("negativo") << -5.5 << -55000LL;
    QTest::newRow("empate para baixo") << 0.00005 << 0LL;
    // 0.00035 scales to 3.5 and goes to the even 4, while -0.00025 scales to -2.5 and goes to -2.
    QTest::newRow("empate para cima") << 0.00035 << 4LL;
    QTest::newRow("empate para baixo, negativo") << -0.00025 << -2LL;
    // Read from text, 0.00015 is an exact tie and gives 2 in `moedaDeTexto_data`. As a double it
    // falls just under the tie, hence 1 here.
    QTest::newRow("logo abaixo de um empate") << 0.00015 << 1LL; // 1.4999999999999998 once scaled
    QTest::newRow("décimo") << 25.556 << 255560LL;
    // 9.2e14 becomes 9.2e18 counts, just under the limit of about 9.223e18; 9.3e14 in the next row
    // is past it. Infinity and NaN must fail in the same way as an amount that is too large.
    QTest::newRow("grande") << 9.2e14 << 9200000000000000000LL;
    QTest::newRow("além") << 9.3e14 << Falha;
    QTest::newRow("além negativo") << -9.3e14 << Falha;
    QTest::newRow("infinito") << std::numeric_limits<double>::infinity() << Falha;
    QTest::newRow("não é número") << std::numeric_limits<double>::quiet_NaN() << Falha;
}

void tst_calculators::moedaDeReal()
{
    QFETCH(double, numero);
    QFETCH(qint64, contagem);
    QCOMPARE(::contagem(Moeda::de(numero)), contagem == Falha ? std::nullopt : std::optional<qint64>(contagem));
}

// Operands are written as text and go through `lerMoeda`, so they are already rounded to four
// decimals before the operation. The result must again fit the range, or the operation gives no
// value.
void tst_calculators::aritmetica_data()
{
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<qint64>("contagem");
    QTest::newRow("soma") << "somar" << "1000" << "100" << 11000000LL;
    QTest::newRow("soma no limite") << "somar" << "922337203685477.5806" << "0.0001" << Moeda::Maximo;
    QTest::newRow("soma além") << "somar" << "922337203685477.5807" << "0.0001" << Falha;
    // The exact sum is one count below -Moeda::Maximo. That is the lowest qint64, so the addition
    // itself does not overflow, but it is outside the range and must still fail.
    QTest::newRow("soma além negativa") << "somar" << "-922337203685477.5807" << "-0.0001" << Falha;
    QTest::newRow("diferença negativa") << "subtrair" << "100" << "150" << -500000LL;
    QTest::newRow("diferença além") << "subtrair" << "-922337203685477.5807" << "0.0001" << Falha;
    QTest::newRow("produto") << "multiplicar" << "1000" << "10" << 100000000LL;
    // 0.0005 × 0.5 is 0.00025, or 2.5 counts, which goes to the even 2. The next row is -7.5
    // counts and goes to -8.
    QTest::newRow("produto arredondado ao par") << "multiplicar" << "0.0005" << "0.5" << 2LL;
    QTest::newRow("produto arredondado ao par, negativo") << "multiplicar" << "-0.0015" << "0.5" << -8LL;
    QTest::newRow("produto além") << "multiplicar" << "10000000000000" << "100" << Falha;
    QTest::newRow("dez por cento") << "percentual" << "1000" << "10" << 1000000LL;
    // The percentage becomes 2.5556 when read, so 1000 × 2.5556 / 100 is 25.556, or 255560 counts.
    // Keeping the fifth decimal would give 255555.
    QTest::newRow("percentagem arredondada") << "percentual" << "1000" << "2.55555" << 255560LL;
    // The product is formed before the division by 100 and must fit by itself. 10000000000000 ×
    // 100 is over the limit, though the final 10000000000000 would fit.
    QTest::newRow("produto além antes da divisão") << "percentual" << "10000000000000" << "100" << Falha;
    // Here the product 920000000000000 still fits, so the division gives 9200000000000, or
    // 92000000000000000 counts. Together with the next row this brackets the limit on the product.
    QTest::newRow("produto perto do limite") << "percentual" << "920000000000000" << "1" << 92000000000000000LL;
    QTest::newRow("produto logo além") << "percentual" << "922337203685477.5807" << "1.0001" << Falha;
}

void tst_calculators::aritmetica()
{
    QFETCH(QString, operacao);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(qint64, contagem);
    // Dereferenced without a check, so every operand in the table must be a readable amount within
    // range. Only the result of the operation may be out of range.
    const Moeda x = *lerMoeda(a);
    const Moeda y = *lerMoeda(b);
    // Any name not matched by the first three falls to `percentual`, so a new operation in the
    // table needs its own branch here.
    const std::optional<Moeda> r = operacao == QLatin1String("somar")         ? somar(x, y)
                                   : operacao == QLatin1String("subtrair")    ? subtrair(x, y)
                                   : operacao == QLatin1String("multiplicar") ? multiplicar(x, y)
                                                                               : percentual(x, y);
    QCOMPARE(::contagem(r), contagem == Falha ? std::nullopt : std::optional<qint64>(contagem));
}

// Two ways of writing are compared for the same count. `dois` has thousands separators and always
// two decimals; `simples` has no grouping and shows only the decimals needed, up to four.
void tst_calculators::formatos_data()
{
    QTest::addColumn<qint64>("contagem");
    QTest::addColumn<QLocale>("local");
    QTest::addColumn<QString>("dois");
    QTest::addColumn<QString>("simples");
    const QLocale eua(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("mil e cem") << 11000000LL << Brasil << "1.100,00" << "1100";
    QTest::newRow("negativo") << -55000LL << Brasil << "-5,50" << "-5,5";
    QTest::newRow("zero") << 0LL << Brasil << "0,00" << "0";
    QTest::newRow("um terço de mil e sessenta") << 3533333LL << Brasil << "353,33" << "353,3333";
    QTest::newRow("milhões") << 12345678910LL << Brasil << "1.234.567,89" << "1234567,891";
    // Display rounding differs from arithmetic rounding: half a cent moves away from zero. 50
    // counts is 0.005 and shows as 0,01, and -50 shows as -0,01, whereas halves to even would show
    // 0,00.
    QTest::newRow("meio centavo sobe") << 50LL << Brasil << "0,01" << "0,005";
    QTest::newRow("meio centavo negativo") << -50LL << Brasil << "-0,01" << "-0,005";
    // -0.004 rounds to zero cents and must lose its sign, while the unrounded form keeps "-0,004".
    QTest::newRow("quase zero negativo") << -40LL << Brasil << "0,00" << "-0,004";
    // 999.995 rounds up to 1000, so the carry also creates a thousands separator. Grouping
    // therefore has to follow the rounding.
    QTest::newRow("vira mil") << 9999950LL << Brasil << "1.000,00" << "999,995";
    QTest::newRow("máximo") << Moeda::Maximo << Brasil << "922.337.203.685.477,58" << "922337203685477,5807";
    QTest::newRow("mínimo") << -Moeda::Maximo << Brasil << "-922.337.203.685.477,58" << "-922337203685477,5807";
    // The locale argument decides the separators; the default locale set in `initTestCase` must
    // not leak into the result.
    QTest::newRow("outro idioma") << 11000000LL << eua << "1,100.00" << "1100";
    QTest::newRow("outro idioma, decimais") << 3533333LL << eua << "353.33" << "353.3333";
}

void tst_calculators::formatos()
{
    QFETCH(qint64, contagem);
    QFETCH(QLocale, local);
    QFETCH(QString, dois);
    QFETCH(QString, simples);
    QCOMPARE(doisDecimais(Moeda::deContagem(contagem), local), dois);
    QCOMPARE(textoSimples(Moeda::deContagem(contagem), local), simples);
}

// Each row states the failure, whether the list has to be rebuilt, and how many rows were made.
// Amounts that are too high, or a bad starting date, fail before the list is touched. A due date
// outside the calendar fails midway and keeps the rows already made.
void tst_calculators::etapasDoParcelamento_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("parcelas");
    QTest::addColumn<QString>("dias");
    QTest::addColumn<QString>("porcentagem");
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<bool>("mensal");
    QTest::addColumn<int>("falha");
    QTest::addColumn<bool>("refazer");
    QTest::addColumn<int>("linhas");
    const QDate d(2008, 1, 1);
    // The enum values are carried as int so that they fit an ordinary int column.
    const int nenhuma = int(Parcelamento::Falha::Nenhuma);
    const int altos = int(Parcelamento::Falha::ValoresAltos);
    const int data = int(Parcelamento::Falha::Data);
    QTest::newRow("certo") << "1000" << "3" << "30" << "2" << d << false << nenhuma << true << 3;
    QTest::newRow("valor além") << "1000000000000000" << "3" << "30" << "2" << d << false << altos << false << 0;
    QTest::newRow("porcentagem além") << "1000" << "3" << "30" << "1000000000000000" << d << false << altos << false << 0;
    // With two errors at once, the amount is reported and not the date, which fixes the order of
    // the checks.
    QTest::newRow("valor além e data ruim") << "1000000000000000" << "3" << "30" << "2" << QDate() << false << altos
                                            << false << 0;
    QTest::newRow("data ruim") << "1000" << "3" << "30" << "2" << QDate() << false << data << false << 0;
    QTest::newRow("produto além") << "10000000000000" << "3" << "30" << "100" << d << false << altos << false << 0;
    // The product 920000000000000 × 1 fits and the interest is 9200000000000. Their sum,
    // 929200000000000, is past the limit, so it is the addition that fails.
    QTest::newRow("total além") << "920000000000000" << "3" << "30" << "1" << d << false << altos << false << 0;
    // Both kinds of interest are always made, whichever is shown.
    QTest::newRow("juro ao mês além, com juro fixo") << "500000000000000" << "100" << "30" << "10" << d << false
                                                     << altos << false << 0;
    QTest::newRow("parcelas sem fim") << "1000" << QString(400, u'9') << "0" << "0" << d << false << altos << false << 0;
    // One instalment more than `MaximoParcelas` is refused as a value that is too high. The next
    // row shows that the limit itself is still accepted and produces every row.
    QTest::newRow("parcelas demais") << "1000" << QString::number(MaximoParcelas + 1) << "0" << "0" << d << false
                                     << altos << false << 0;
    QTest::newRow("o máximo de parcelas") << "1000" << QString::number(MaximoParcelas) << "0" << "0" << d << false
                                          << nenhuma << true << MaximoParcelas;
    // A million days is about 2738 years. From 2008 the first two dates fall near the years 4745
    // and 7483, and the third passes 9999, so two rows remain.
    QTest::newRow("vencimento além do ano 9999") << "1000" << "3" << "1000000" << "2" << d << false << data << true << 2;
    // A negative interval walks backwards by about 821 years at a time. The dates near 1186 and
    // 365 are valid, and the third would fall before year 1.
    QTest::newRow("vencimento antes do ano 1") << "1000" << "3" << "-300000" << "2" << d << false << data << true << 2;
    // The interval is not judged until the first due date is worked out. The failure is therefore
    // a date failure with the list already due for rebuilding, but empty.
    QTest::newRow("dias sem fim") << "1000" << "3" << QString(400, u'9') << "2" << d << false << data << true << 0;
    // No instalments, or a negative number of them, is not an error: the list is rebuilt with no
    // rows and the totals are still given.
    QTest::newRow("sem parcelas") << "1000" << "0" << "30" << "2" << d << true << nenhuma << true << 0;
    QTest::newRow("parcelas negativas") << "1000" << "-2" << "30" << "2" << d << true << nenhuma << true << 0;
}

void tst_calculators::etapasDoParcelamento()
{
    QFETCH(QString, valor);
    QFETCH(QString, parcelas);
    QFETCH(QString, dias);
    QFETCH(QString, porcentagem);
    QFETCH(QDate, inicio);
    QFETCH(bool, mensal);
    QFETCH(int, falha);
    QFETCH(bool, refazer);
    QFETCH(int, linhas);
    const Parcelamento r = calcularParcelamento(valor, parcelas, dias, porcentagem, inicio, mensal);
    QCOMPARE(int(r.falha), falha);
    QCOMPARE(r.refazerLista, refazer);
    QCOMPARE(r.linhas.size(), linhas);
    // The total must be empty on failure and filled on success, so a caller can never show a total
    // from a failed run.
    QCOMPARE(r.total.isEmpty(), falha != int(Parcelamento::Falha::Nenhuma));
}

void tst_calculators::jurosDescontoAoAbrir()
{
    auto *janela = abrir<frmjurosdesconto>();
    QCOMPARE(janela->windowTitle(), QStringLiteral("Calculo de juros e descontos"));
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(janela->minimumSize(), janela->maximumSize());
    // The quotients are 343 and 342, lower bounds only, so the window may be larger when the font
    // needs it.
    QVERIFY(janela->width() >= 5145 / 15 && janela->height() >= 5130 / 15);
    auto *tipo = filho<QComboBox>(janela, "cbotipo");
    QCOMPARE(tipo->currentText(), QStringLiteral("Juros"));
    QStringList itens;
    for (int i = 0; i < tipo->count(); ++i)
        itens << tipo->itemText(i);
    QCOMPARE(itens, QStringList({"Juros", "Desconto"}));
    QCOMPARE(tipo->toolTip(), QStringLiteral("Selecione a tipo de operação juros/desconto"));
    QStringList rotulos;
    for (const char *nome : {"lbloperacao", "lbltotal", "lbltipo", "lblporcentagem", "lblnovovalor"})
        rotulos << filho<QLabel>(janela, nome)->text();
    // The order follows the names in the loop above; the captions for interest are expected
    // because "Juros" is the initial choice.
    QCOMPARE(rotulos, QStringList({"Tipo de operação:", "Valor total:", "Juros:", "Total de juros:", "Novo valor:"}));
    QCOMPARE(filho<QPushButton>(janela, "cmdcalcular")->text(), QStringLiteral("Calcular"));
    QVERIFY(filho<QLineEdit>(janela, "txtresultado")->isReadOnly());
    QVERIFY(filho<QLineEdit>(janela, "txtnovovalor")->isReadOnly());
    QVERIFY(!filho<QLineEdit>(janela, "txttotal")->isReadOnly());
    QVERIFY(!filho<QLineEdit>(janela, "txtporcentagem")->isReadOnly());
}

// Amounts are typed with a dot for decimals or none at all, and shown in Brazilian form with two
// decimals.
void tst_calculators::jurosDesconto_data()
{
    QTest::addColumn<bool>("desconto");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("porcentagem");
    QTest::addColumn<QString>("resultado");
    QTest::addColumn<QString>("novo");
    QTest::newRow("juros") << false << "1000" << "10" << "R$ 100,00" << "R$ 1.100,00";
    QTest::newRow("desconto") << true << "1000" << "10" << "R$ 100,00" << "R$ 900,00";
    QTest::newRow("valor vazio") << false << "" << "10" << "R$ 0,00" << "R$ 0,00";
    QTest::newRow("tudo vazio") << true << "" << "" << "R$ 0,00" << "R$ 0,00";
    // The percentage is rounded to 2.5556 on reading, and 1000000 × 2.5556 / 100 is 25556. The
    // unrounded 2.55555 would give 25.555,50.
    QTest::newRow("porcentagem de cinco casas") << false << "1000000" << "2.55555" << "R$ 25.556,00"
                                                << "R$ 1.025.556,00";
    QTest::newRow("vírgula para a leitura") << false << "1500,75" << "10" << "R$ 150,00" << "R$ 1.650,00";
    // A discount above 100% is allowed: 100 − 150 is −50. The sign stands after the currency
    // symbol.
    QTest::newRow("desconto maior que o valor") << true << "100" << "150" << "R$ 150,00" << "R$ -50,00";
    QTest::newRow("valor negativo") << false << "-200" << "10" << "R$ -20,00" << "R$ -220,00";
    // 10% of 0.05 is 0.005, shown as 0,01, and the new value 0.055 is shown as 0,06. Both are
    // halves of a cent moving up.
    QTest::newRow("centavos arredondados") << false << "0.05" << "10" << "R$ 0,01" << "R$ 0,06";
    QTest::newRow("dez trilhões a um por cento") << false << "10000000000000" << "1" << "R$ 100.000.000.000,00"
                                                 << "R$ 10.100.000.000.000,00";
}

void tst_calculators::jurosDesconto()
{
    QFETCH(bool, desconto);
    QFETCH(QString, valor);
    QFETCH(QString, porcentagem);
    QFETCH(QString, resultado);
    QFETCH(QString, novo);
    auto *janela = abrir<frmjurosdesconto>();
    auto *tipo = filho<QComboBox>(janela, "cbotipo");
    if (desconto) {
        tipo->setFocus();
        // One step down from the initial "Juros" reaches "Desconto", using the same path as a user
        // at the keyboard.
        QTest::keyClick(tipo, Qt::Key_Down);
    }
    digitar(filho<QLineEdit>(janela, "txttotal"), valor);
    digitar(filho<QLineEdit>(janela, "txtporcentagem"), porcentagem);
    clicar(filho<QPushButton>(janela, "cmdcalcular"));
    QCOMPARE(tipo->currentText(), desconto ? QStringLiteral("Desconto") : QStringLiteral("Juros"));
    QCOMPARE(filho<QLineEdit>(janela, "txtresultado")->text(), resultado);
    QCOMPARE(filho<QLineEdit>(janela, "txtnovovalor")->text(), novo);
    QVERIFY(plataforma->mensagens.isEmpty());
}

void tst_calculators::rotulosDaOperacao()
{
    auto *janela = abrir<frmjurosdesconto>();
    auto *tipo = filho<QComboBox>(janela, "cbotipo");
    // The captions are read anew at each call, so the same helper serves before and after the
    // change of operation.
    const auto rotulos = [janela] {
        return filho<QLabel>(janela, "lbltipo")->text() + u'|' + filho<QLabel>(janela, "lblporcentagem")->text();
    };
    tipo->setFocus();
    QTest::keyClick(tipo, Qt::Key_Down);
    QCOMPARE(rotulos(), QStringLiteral("Desconto:|Total de desconto:"));
    QTest::keyClick(tipo, Qt::Key_Up);
    QCOMPARE(rotulos(), QStringLiteral("Juros:|Total de juros:"));
}

// Two results are written in turn, so a failure can leave the first one new and the second one
// old. The expected texts record how far each calculation got.
void tst_calculators::estouroDeJurosDesconto_data()
{
    QTest::addColumn<bool>("desconto");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("porcentagem");
    QTest::addColumn<QString>("resultado"); // after the failure; the earlier result was "R$ 100,00"
    QTest::addColumn<QString>("novo");      // the earlier one was "R$ 1.100,00"
    // Interest of 10000000000000 and a sum of 20000000000000 would both fit, but the product
    // before the division does not. Neither field changes.
    QTest::newRow("produto além, o montante caberia") << false << "10000000000000" << "100" << "R$ 100,00"
                                                      << "R$ 1.100,00";
    QTest::newRow("valor além") << false << "1000000000000000" << "1" << "R$ 100,00" << "R$ 1.100,00";
    QTest::newRow("porcentagem além") << false << "1" << "1000000000000000" << "R$ 100,00" << "R$ 1.100,00";
    // Interest succeeds and is already shown as 9.200.000.000.000,00. Adding it gives
    // 929200000000000, past the limit, so only the new value keeps its earlier text.
    QTest::newRow("novo valor além") << false << "920000000000000" << "1" << "R$ 9.200.000.000.000,00"
                                     << "R$ 1.100,00";
    // The two negatives give positive interest, and subtracting it takes the total to
    // -929200000000000, past the negative limit.
    QTest::newRow("novo valor além, desconto") << true << "-920000000000000" << "-1" << "R$ 9.200.000.000.000,00"
                                               << "R$ 1.100,00";
}

void tst_calculators::estouroDeJurosDesconto()
{
    QFETCH(bool, desconto);
    QFETCH(QString, valor);
    QFETCH(QString, porcentagem);
    QFETCH(QString, resultado);
    QFETCH(QString, novo);
    auto *janela = abrir<frmjurosdesconto>();
    digitar(filho<QLineEdit>(janela, "txttotal"), QStringLiteral("1000"));
    digitar(filho<QLineEdit>(janela, "txtporcentagem"), QStringLiteral("10"));
    clicar(filho<QPushButton>(janela, "cmdcalcular"));
    // The operation changes only after the first calculation, so the earlier texts are those of
    // interest in every row: 100 and 1.100.
    if (desconto)
        filho<QComboBox>(janela, "cbotipo")->setCurrentIndex(1);
    digitar(filho<QLineEdit>(janela, "txttotal"), valor);
    digitar(filho<QLineEdit>(janela, "txtporcentagem"), porcentagem);
    clicar(filho<QPushButton>(janela, "cmdcalcular"));
    // Comparing the whole list also proves that the failure is reported once and not once per
    // step.
    QCOMPARE(mensagens(), QStringList({aviso(QStringLiteral("Valores muito altos para serem calculados!"))}));
    QCOMPARE(filho<QLineEdit>(janela, "txtresultado")->text(), resultado);
    QCOMPARE(filho<QLineEdit>(janela, "txtnovovalor")->text(), novo);
}

// A combo box normally jumps to the item whose first letters are typed. Here typed letters must
// change neither the selection nor the focus; arrows and the open list remain the ways to choose.
void tst_calculators::operacaoSoPelaLista()
{
    auto *janela = abrir<frmjurosdesconto>();
    auto *tipo = filho<QComboBox>(janela, "cbotipo");
    tipo->setFocus();
    QTest::keyClicks(tipo, QStringLiteral("Desconto"));
    QTest::keyClicks(tipo, QStringLiteral("d"));
    QCOMPARE(tipo->currentText(), QStringLiteral("Juros"));
    QCOMPARE(focado(), QStringLiteral("cbotipo"));
}

// Both Return and the keypad's Enter are covered, as they are different key codes in Qt.
void tst_calculators::enterComoTab_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("seguinte");
    QTest::addColumn<int>("tecla");
    QTest::newRow("operação") << "frmjurosdesconto" << "cbotipo" << "txttotal" << int(Qt::Key_Return);
    QTest::newRow("valor total") << "frmjurosdesconto" << "txttotal" << "txtporcentagem" << int(Qt::Key_Return);
    QTest::newRow("porcentagem") << "frmjurosdesconto" << "txtporcentagem" << "cmdcalcular" << int(Qt::Key_Enter);
    QTest::newRow("valor") << "frmjurosparcelado" << "txtvalor" << "txtparcelas" << int(Qt::Key_Return);
    QTest::newRow("parcelas") << "frmjurosparcelado" << "txtparcelas" << "txtdias" << int(Qt::Key_Return);
    QTest::newRow("dias") << "frmjurosparcelado" << "txtdias" << "txtjurosmes" << int(Qt::Key_Enter);
    // The step goes to "optmes", although "optfixo" is the option checked when the window opens.
    QTest::newRow("juros") << "frmjurosparcelado" << "txtjurosmes" << "optmes" << int(Qt::Key_Return);
    QTest::newRow("data inicial") << "frmjurosparcelado" << "txtdata" << "cmdcalcular" << int(Qt::Key_Return);
}

void tst_calculators::enterComoTab()
{
    QFETCH(QString, janela);
    QFETCH(QString, campo);
    QFETCH(QString, seguinte);
    QFETCH(int, tecla);
    // The cast gives the conditional a common type, since pointers to two unrelated window classes
    // cannot be mixed; the other branch then converts by itself.
    QWidget *w = janela == QLatin1String("frmjurosdesconto") ? static_cast<QWidget *>(abrir<frmjurosdesconto>())
                                                             : abrir<frmjurosparcelado>();
    filho<QWidget>(w, campo.toLatin1().constData())->setFocus();
    // The key goes to the widget that really has the focus. For "txtdata" that is the text field
    // inside the picker, not the picker named in the row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(tecla));
    QCOMPARE(focado(), seguinte);
    // Enter only moves on: nothing was calculated.
    for (auto *resultado : w->findChildren<QLineEdit *>())
        if (resultado->isReadOnly())
            QVERIFY2(resultado->text().isEmpty(), qPrintable(resultado->objectName()));
}

// The order of `campos` is the order in which the test visits them, and each index is also the
// position of the expected yellow entry.
void tst_calculators::coresDoFoco_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QString>("fora"); // a control that is not a coloured field
    QTest::newRow("juros e desconto") << "frmjurosdesconto" << QStringList({"cbotipo", "txttotal", "txtporcentagem"})
                                      << "cmdcalcular";
    QTest::newRow("parcelas") << "frmjurosparcelado"
                              << QStringList({"txtvalor", "txtparcelas", "txtdias", "txtjurosmes", "txtdata"})
                              << "optfixo";
}

void tst_calculators::coresDoFoco()
{
    QFETCH(QString, janela);
    QFETCH(QStringList, campos);
    QFETCH(QString, fora);
    QWidget *w = janela == QLatin1String("frmjurosdesconto") ? static_cast<QWidget *>(abrir<frmjurosdesconto>())
                                                             : abrir<frmjurosparcelado>();
    // Colours become words so that a failure reads as a list of fields. A colour that is neither
    // of the two appears by its hexadecimal name, and the yellow is fixed here by its own numbers,
    // not through `CorFoco`.
    const auto cores = [&] {
        QStringList c;
        for (const QString &nome : campos) {
            const QColor cor = corDe(filho<QWidget>(w, nome.toLatin1().constData()));
            c << (cor == QColor(255, 255, 192) ? QStringLiteral("amarelo")
                  : cor == Qt::white           ? QStringLiteral("branco")
                                               : cor.name());
        }
        return c;
    };
    // Every field takes its turn from the keyboard, and only the one with the focus is yellow.
    filho<QWidget>(w, campos.first().toLatin1().constData())->setFocus();
    // On each turn the complete list is compared, so a field that fails to return to white is
    // caught as well as one that fails to turn yellow.
    for (int i = 0; i < campos.size(); ++i) {
        QStringList esperado(campos.size(), QStringLiteral("branco"));
        esperado[i] = QStringLiteral("amarelo");
        QCOMPARE(focado(), campos[i]);
        QCOMPARE(cores(), esperado);
        if (i + 1 < campos.size())
            filho<QWidget>(w, campos[i + 1].toLatin1().constData())->setFocus(Qt::TabFocusReason);
    }
    // Focus now moves to a control that is never coloured, which shows that the last field is
    // cleared even when no other field takes over the yellow.
    filho<QWidget>(w, fora.toLatin1().constData())->setFocus(Qt::TabFocusReason);
    QCOMPARE(cores(), QStringList(campos.size(), QStringLiteral("branco")));
    // Going back by mouse colours the field again, and its text is dark on the light colour.
    auto *primeiro = filho<QWidget>(w, campos.first().toLatin1().constData());
    primeiro->setFocus(Qt::MouseFocusReason);
    QCOMPARE(cores().first(), QStringLiteral("amarelo"));
    QCOMPARE(superficie(primeiro)->palette().color(QPalette::Text), QColor(Qt::black));
}

// One row uses the combo box's list and the other the picker's calendar, the two kinds of field
// that open a popup of their own.
void tst_calculators::corComAListaAberta_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("campo");
    QTest::newRow("lista da operação") << "frmjurosdesconto" << "cbotipo";
    QTest::newRow("calendário da data inicial") << "frmjurosparcelado" << "txtdata";
}

void tst_calculators::corComAListaAberta()
{
    QFETCH(QString, janela);
    QFETCH(QString, campo);
    QWidget *w = janela == QLatin1String("frmjurosdesconto") ? static_cast<QWidget *>(abrir<frmjurosdesconto>())
                                                             : abrir<frmjurosparcelado>();
    QWidget *alvo = filho<QWidget>(w, campo.toLatin1().constData());
    alvo->setFocus(Qt::TabFocusReason);
    QCOMPARE(corDe(alvo), CorFoco);
    // The field's own drop-down list or calendar is part of the field: it keeps its colour while it is
    // open, and after a choice the field, focused again, is still the yellow one.
    if (auto *tipo = qobject_cast<QComboBox *>(alvo)) {
        tipo->showPopup();
        // The popup may need a few turns of the event loop to appear, so the check is repeated
        // until it does or the time runs out.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(corDe(alvo), CorFoco);
        // Keys go to the list's view, as the popup handles the keyboard while it is open. Down
        // moves from "Juros" to "Desconto" and Return accepts it.
        QTest::keyClick(tipo->view(), Qt::Key_Down);
        QTest::keyClick(tipo->view(), Qt::Key_Return);
        QCOMPARE(tipo->currentText(), QStringLiteral("Desconto"));
    } else {
        auto *seletor = qobject_cast<SeletorData *>(alvo);
        QTest::keyClick(seletor->campo(), Qt::Key_F4);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(corDe(alvo), CorFoco);
        // Right moves the calendar by one day. The expected 01/01/2027 therefore means that the
        // picker started on 31/12/2026, the fake clock's day in this test, and that the step
        // crosses the year.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(seletor->texto(), QStringLiteral("01/01/2027"));
    }
    // Focus returns to the field only as the popup closes, so the closing must be awaited before
    // focus and colour are checked.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(focado(), campo);
    QCOMPARE(corDe(alvo), CorFoco);
}

void tst_calculators::parceladoAoAbrir()
{
    // Set before the window opens, because the picker takes its starting date at that moment.
    plataforma->relogio = QDateTime(QDate(2027, 3, 15), QTime(9, 30));
    auto *janela = abrir<frmjurosparcelado>();
    QCOMPARE(janela->windowTitle(), QStringLiteral("Calculo de juro em parcelas"));
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(janela->minimumSize(), janela->maximumSize());
    QVERIFY(janela->width() >= 7695 / 15 && janela->height() >= 7035 / 15);
    QStringList rotulos;
    for (const char *nome : {"lblvalor", "lblparcelas", "lbldias", "lbljurosmes", "lbldata", "lbltotaljuros",
                             "lblvalorjuros"})
        rotulos << filho<QLabel>(janela, nome)->text();
    QCOMPARE(rotulos, QStringList({"Valor total", "Numero de parcelas", "Dias entre as parcelas", "Porcentagem de juros",
                                   "Data inicial", "Valor total(juros):", "Total de juros:"}));
    QCOMPARE(filho<QRadioButton>(janela, "optmes")->text(), QStringLiteral("Juros ao mês"));
    QCOMPARE(filho<QRadioButton>(janela, "optfixo")->text(), QStringLiteral("Juros fixo"));
    QVERIFY(filho<QRadioButton>(janela, "optfixo")->isChecked());
    QVERIFY(!filho<QRadioButton>(janela, "optmes")->isChecked());
    QCOMPARE(filho<QPushButton>(janela, "cmdcalcular")->text(), QStringLiteral("&Calcular"));
    for (const char *nome : {"txttotaljuros", "txtvalorjuros"}) {
        // These two are disabled as well as read-only, so they cannot take the focus, unlike the
        // merely read-only results of the interest and discount window.
        QVERIFY(filho<QLineEdit>(janela, nome)->isReadOnly());
        QVERIFY(!filho<QLineEdit>(janela, nome)->isEnabled());
    }
    auto *lista = filho<ListaTabela>(janela, "lstmeses");
    QCOMPARE(lista->colunas(), 3);
    QStringList cabecalhos;
    for (int c = 0; c < lista->colunas(); ++c)
        cabecalhos << lista->coluna(c).cabecalho;
    QCOMPARE(cabecalhos, QStringList({"Parcela", "Vencimento", "Valor"}));
    QCOMPARE(lista->contagem(), 0);
    QCOMPARE(filho<SeletorData>(janela, "txtdata")->texto(), QStringLiteral("15/03/2027"));
    // Alt+C presses the button, which then calculates.
    QTest::keyClick(janela, Qt::Key_C, Qt::AltModifier);
    // A button's shortcut plays a short press before the click arrives, so the result is awaited.
    // With nothing typed the total is "0", which differs from the empty field and proves that the
    // calculation ran.
    QTRY_COMPARE(filho<QLineEdit>(janela, "txttotaljuros")->text(), QStringLiteral("0"));
}

// Fixed interest is charged once, monthly interest once per instalment. Due dates count days from
// the starting date, so the first one already lies one interval after it.
void tst_calculators::parcelado_data()
{
    QTest::addColumn<bool>("mensal");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("parcelas");
    QTest::addColumn<QString>("dias");
    QTest::addColumn<QString>("juros");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("soJuros");
    // 2% of 1000 is 20, so 1020 / 3 is 340. Thirty-day steps in the leap year 2008 give 31/01,
    // 01/03 and 31/03.
    QTest::newRow("fixo") << false << "1000" << "3" << "30" << "2" << "01/01/2008"
                          << QStringList({"1ª|31/01/2008|R$ 340", "2ª|01/03/2008|R$ 340", "3ª|31/03/2008|R$ 340"})
                          << "1020" << "20";
    // The 20 is charged for each of the three instalments: 60 in all, and 1060 / 3 is 353.3333.
    QTest::newRow("ao mês") << true << "1000" << "3" << "30" << "2" << "01/01/2008"
                            << QStringList({"1ª|31/01/2008|R$ 353,3333", "2ª|01/03/2008|R$ 353,3333",
                                            "3ª|31/03/2008|R$ 353,3333"})
                            << "1060" << "60";
    // Fixed interest does not depend on the number of instalments, so 20 is still charged. In the
    // next row monthly interest is multiplied by zero and the total stays 1000.
    QTest::newRow("nenhuma parcela") << false << "1000" << "0" << "30" << "2" << "01/01/2008" << QStringList() << "1020"
                                     << "20";
    QTest::newRow("parcelas vazias") << true << "1000" << "" << "30" << "2" << "01/01/2008" << QStringList() << "1000"
                                     << "0";
    QTest::newRow("vírgula no valor") << false << "1500,75" << "3" << "30" << "2" << "01/01/2008"
                                      << QStringList({"1ª|31/01/2008|R$ 510", "2ª|01/03/2008|R$ 510",
                                                      "3ª|31/03/2008|R$ 510"})
                                      << "1530" << "30";
    QTest::newRow("zero dias") << false << "1000" << "2" << "0" << "2" << "01/01/2008"
                               << QStringList({"1ª|01/01/2008|R$ 510", "2ª|01/01/2008|R$ 510"}) << "1020" << "20";
    // The number of rows is cut to 2, but the amount is divided by the full 2.5: 1020 / 2.5 is
    // 408.
    QTest::newRow("parcelas não inteiras, fixo") << false << "1000" << "2.5" << "30" << "2" << "01/01/2008"
                                                 << QStringList({"1ª|31/01/2008|R$ 408", "2ª|01/03/2008|R$ 408"})
                                                 << "1020" << "20";
    // Interest also uses the fraction: 20 × 2.5 is 50, and 1050 / 2.5 is 420.
    QTest::newRow("parcelas não inteiras, ao mês") << true << "1000" << "2.5" << "30" << "2" << "01/01/2008"
                                                   << QStringList({"1ª|31/01/2008|R$ 420", "2ª|01/03/2008|R$ 420"})
                                                   << "1050" << "50";
    // The offsets are 1.5, 3 and 4.5 days, cut to 1, 3 and 4 only when a date is made. Cutting the
    // interval first would give three consecutive days.
    QTest::newRow("parte de um dia") << false << "90" << "3" << "1.5" << "0" << "30/12/2008"
                                     << QStringList({"1ª|31/12/2008|R$ 30", "2ª|02/01/2009|R$ 30",
                                                     "3ª|03/01/2009|R$ 30"})
                                     << "90" << "0";
    // The interval is a plain number of days, not a calendar month: 31 days after 31/01/2027 is
    // 03/03. The total stays 100 although three times 33.3333 is 99.9999.
    QTest::newRow("um terço") << false << "100" << "3" << "31" << "0" << "31/01/2027"
                              << QStringList({"1ª|03/03/2027|R$ 33,3333", "2ª|03/04/2027|R$ 33,3333",
                                              "3ª|04/05/2027|R$ 33,3333"})
                              << "100" << "0";
    // Interest is rounded only at the end: 999.99 × 1.25 / 100 × 4 is exactly 49.9995. Rounding
    // the monthly 12.499875 to 12.4999 first would give 49.9996. The instalment is 1049.9895 / 4,
    // rounded to 262.4974.
    QTest::newRow("juros com decimais") << true << "999.99" << "4" << "7" << "1.25" << "01/01/2008"
                                        << QStringList({"1ª|08/01/2008|R$ 262,4974", "2ª|15/01/2008|R$ 262,4974",
                                                        "3ª|22/01/2008|R$ 262,4974", "4ª|29/01/2008|R$ 262,4974"})
                                        << "1049,9895" << "49,9995";
}

void tst_calculators::parcelado()
{
    QFETCH(bool, mensal);
    QFETCH(QString, valor);
    QFETCH(QString, parcelas);
    QFETCH(QString, dias);
    QFETCH(QString, juros);
    QFETCH(QString, inicio);
    QFETCH(QStringList, linhas);
    QFETCH(QString, total);
    QFETCH(QString, soJuros);
    auto *janela = abrir<frmjurosparcelado>();
    auto *lista = filho<ListaTabela>(janela, "lstmeses");
    // Rows of an earlier calculation go first.
    digitar(filho<QLineEdit>(janela, "txtparcelas"), QStringLiteral("12"));
    clicar(filho<QPushButton>(janela, "cmdcalcular"));
    // Confirms that there really are old rows to replace; without them, a list that merely appends
    // would pass unnoticed.
    QCOMPARE(lista->contagem(), 12);

    digitar(filho<QLineEdit>(janela, "txtvalor"), valor);
    digitar(filho<QLineEdit>(janela, "txtparcelas"), parcelas);
    digitar(filho<QLineEdit>(janela, "txtdias"), dias);
    digitar(filho<QLineEdit>(janela, "txtjurosmes"), juros);
    clicar(filho<QRadioButton>(janela, mensal ? "optmes" : "optfixo"));
    digitarData(filho<SeletorData>(janela, "txtdata"), inicio);
    clicar(filho<QPushButton>(janela, "cmdcalcular"));
    // Joined into one string, so that an unexpected message shows its text in the failure output.
    QCOMPARE(mensagens().join(u";"), QString());
    QCOMPARE(linhasDe(lista), linhas);
    QCOMPARE(filho<QLineEdit>(janela, "txttotaljuros")->text(), total);
    QCOMPARE(filho<QLineEdit>(janela, "txtvalorjuros")->text(), soJuros);
    QVERIFY(plataforma->mensagens.isEmpty());
}

// Each row spoils one field of a calculation that had succeeded. Date errors send the focus to the
// picker, while amounts that are too high leave it on the button.
void tst_calculators::falhasDoParcelado_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    QTest::addColumn<QStringList>("linhas"); // after the failure; the earlier ones were the three of 1000 in 3
    const QString data = QStringLiteral("A data digitada é invalida!");
    const QString altos = QStringLiteral("Valores muito altos para serem calculados!");
    const QStringList antes = {"1ª|31/01/2008|R$ 340", "2ª|01/03/2008|R$ 340", "3ª|31/03/2008|R$ 340"};
    QTest::newRow("data vazia") << "txtdata" << "" << data << "txtdata" << antes;
    QTest::newRow("data que não existe") << "txtdata" << "31/02/2008" << data << "txtdata" << antes;
    QTest::newRow("data incompleta") << "txtdata" << "01/01/" << data << "txtdata" << antes;
    QTest::newRow("valor além") << "txtvalor" << "1000000000000000" << altos << "cmdcalcular" << antes;
    QTest::newRow("juros além") << "txtjurosmes" << "100000000000000000" << altos << "cmdcalcular" << antes;
    QTest::newRow("parcelas demais") << "txtparcelas" << "1000000000" << altos << "cmdcalcular" << antes;
    // 1500000 days after 01/01/2008 is 11/11/6114, and the second date would pass the year 9999.
    // The new list has already replaced the old one by then, so a single row is left.
    QTest::newRow("vencimento além do ano 9999") << "txtdias" << "1500000" << data << "txtdata"
                                                 << QStringList({"1ª|11/11/6114|R$ 340"});
}

void tst_calculators::falhasDoParcelado()
{
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    QFETCH(QStringList, linhas);
    auto *janela = abrir<frmjurosparcelado>();
    auto *lista = filho<ListaTabela>(janela, "lstmeses");
    auto *botao = filho<QPushButton>(janela, "cmdcalcular");
    digitar(filho<QLineEdit>(janela, "txtvalor"), QStringLiteral("1000"));
    digitar(filho<QLineEdit>(janela, "txtparcelas"), QStringLiteral("3"));
    digitar(filho<QLineEdit>(janela, "txtdias"), QStringLiteral("30"));
    digitar(filho<QLineEdit>(janela, "txtjurosmes"), QStringLiteral("2"));
    digitarData(filho<SeletorData>(janela, "txtdata"), QStringLiteral("01/01/2008"));
    clicar(botao);
    QCOMPARE(lista->contagem(), 3);

    auto *alvo = filho<QWidget>(janela, campo.toLatin1().constData());
    // The picker needs its own way of typing, without slashes; the other names in the table are
    // line edits.
    if (auto *seletor = qobject_cast<SeletorData *>(alvo))
        digitarData(seletor, texto);
    else
        digitar(qobject_cast<QLineEdit *>(alvo), texto);
    // Pressed from the keyboard, so the focus is on the button when the calculation starts.
    botao->setFocus();
    // Space is the key that presses a focused button, and it leaves the focus where it is unless
    // the form moves it. That makes the focus check below meaningful.
    QTest::keyClick(botao, Qt::Key_Space);
    QCOMPARE(mensagens(), QStringList({aviso(mensagem)}));
    QCOMPARE(focado(), foco);
    QCOMPARE(linhasDe(lista), linhas);
    // The totals of the earlier calculation stay.
    QCOMPARE(filho<QLineEdit>(janela, "txttotaljuros")->text(), QStringLiteral("1020"));
    QCOMPARE(filho<QLineEdit>(janela, "txtvalorjuros")->text(), QStringLiteral("20"));
}

// The start day is not counted, so equal dates give 0. The result is signed, and the word stays
// "dias" even for 1.
void tst_calculators::dias_data()
{
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::addColumn<QString>("dias");
    // The 31 days of January and 29 of February give 60; the common year in the next row gives 59.
    QTest::newRow("ano bissexto") << "01/01/2008" << "01/03/2008" << "60 dias";
    QTest::newRow("ano comum") << "01/01/2007" << "01/03/2007" << "59 dias";
    QTest::newRow("datas iguais") << "15/08/2026" << "15/08/2026" << "0 dias";
    QTest::newRow("fim antes do início") << "01/03/2008" << "01/01/2008" << "-60 dias";
    QTest::newRow("um dia") << "31/12/2026" << "01/01/2027" << "1 dias";
    // 200 years of 365 days are 73000, plus 49 leap days: 1900 is not a leap year, but 2000 is.
    QTest::newRow("séculos") << "01/01/1900" << "01/01/2100" << "73049 dias";
}

void tst_calculators::dias()
{
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(QString, dias);
    auto *janela = abrir<frmcalculardias>();
    QCOMPARE(janela->windowTitle(), QStringLiteral("Calculo de dias"));
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(janela->minimumSize(), janela->maximumSize());
    QVERIFY(janela->width() >= 6300 / 15 && janela->height() >= 3150 / 15);
    QVERIFY(janela->findChildren<QLabel *>().isEmpty());
    QCOMPARE(filho<QPushButton>(janela, "cmdcalcular")->text(), QStringLiteral("Calcular número de dias"));
    auto *resultado = filho<QLineEdit>(janela, "txtdias");
    QVERIFY(resultado->isReadOnly());
    QCOMPARE(resultado->alignment(), Qt::AlignCenter);
    QCOMPARE(resultado->palette().color(QPalette::Base), QColor(Qt::white));
    // The pickers are checked through their inner text field, where the background colour is
    // painted.
    for (const char *nome : {"txtinicio", "txtfim"})
        QCOMPARE(corDe(filho<SeletorData>(janela, nome)), QColor(Qt::white));

    digitarData(filho<SeletorData>(janela, "txtinicio"), inicio);
    digitarData(filho<SeletorData>(janela, "txtfim"), fim);
    clicar(filho<QPushButton>(janela, "cmdcalcular"));
    QCOMPARE(resultado->text(), dias);
    QVERIFY(plataforma->mensagens.isEmpty());
}

void tst_calculators::diasComDataInvalida_data()
{
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    QTest::newRow("início vazio") << "" << "01/03/2008";
    QTest::newRow("fim vazio") << "01/01/2008" << "";
    QTest::newRow("dia que não existe") << "30/02/2008" << "01/03/2008";
    QTest::newRow("incompleta") << "01/01/2008" << "01/03";
}

// First makes a valid calculation, then an invalid one, to show that the failure gives one warning
// and leaves the earlier result in the field.
void tst_calculators::diasComDataInvalida()
{
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    plataforma->relogio = QDateTime(QDate(2026, 12, 31), QTime(23, 59));
    auto *janela = abrir<frmcalculardias>();
    auto *resultado = filho<QLineEdit>(janela, "txtdias");
    // Both pickers open on today.
    clicar(filho<QPushButton>(janela, "cmdcalcular"));
    QCOMPARE(resultado->text(), QStringLiteral("0 dias"));

    // Only one of the two dates is bad in each row, so the start and the end must both be checked
    // by the form.
    digitarData(filho<SeletorData>(janela, "txtinicio"), inicio);
    digitarData(filho<SeletorData>(janela, "txtfim"), fim);
    clicar(filho<QPushButton>(janela, "cmdcalcular"));
    QCOMPARE(mensagens(), QStringList({aviso(QStringLiteral("A data digitada é invalida!"))}));
    QCOMPARE(resultado->text(), QStringLiteral("0 dias"));
}

// A file that is not a picture, or is cut short, must lead to the same built-in background as no
// file at all, and without a message.
void tst_calculators::fundoDaCalculadoraDeDias_data()
{
    QTest::addColumn<QByteArray>("arquivo"); // the contents of fundo.gif, empty when there is none
    QTest::addColumn<bool>("proprio");       // the user's picture shows
    QTest::newRow("sem arquivo") << QByteArray() << false;
    QTest::newRow("gif") << GifVermelho << true;
    QTest::newRow("não é figura") << QByteArray("isto não é uma figura") << false;
    QTest::newRow("gif cortado") << GifVermelho.left(20) << false;
}

void tst_calculators::fundoDaCalculadoraDeDias()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(bool, proprio);
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The data folder may not exist yet, and opening a file for writing does not create folders.
    QDir().mkpath(pasta);
    if (!arquivo.isEmpty()) {
        // The file object lives only in this block. Leaving it closes the file and flushes the
        // bytes, so the picture is complete on disk before the window opens.
        QFile f(pasta + QStringLiteral("/fundo.gif"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(arquivo);
    }
    auto *janela = abrir<frmcalculardias>();
    // A corner of the window, where no control lies over the background.
    const QColor canto = janela->grab().toImage().pixelColor(2, 2);
    QVERIFY(!JanelaCalculo::fundoEmbutido().isNull());
    // The built-in picture is light all over.
    if (proprio)
        QCOMPARE(canto, QColor(Qt::red));
    else
        QVERIFY2(canto.red() > 200 && canto.green() > 200 && canto.blue() > 200, qPrintable(canto.name()));
    QVERIFY(plataforma->mensagens.isEmpty());
}

void tst_calculators::calendarioAbreEmHoje()
{
    plataforma->relogio = QDateTime(QDate(2027, 2, 14), QTime(23, 50));
    auto *janela = abrir<frmcalendario>();
    QCOMPARE(janela->windowTitle(), QStringLiteral("Calendário"));
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(janela->minimumSize(), janela->maximumSize());
    QVERIFY(janela->width() >= 7320 / 15 && janela->height() >= 6315 / 15);
    auto *calendario = filho<QCalendarWidget>(janela, "Calendar1");
    QCOMPARE(calendario->selectedDate(), QDate(2027, 2, 14));
    QCOMPARE(calendario->monthShown(), 2);
    QCOMPARE(calendario->yearShown(), 2027);
    // The calendar covers the whole client area, with no margin around it.
    QCOMPARE(calendario->geometry(), janela->rect());
}

// Crosses four windows with three font sizes into twelve rows, each named after its pair, such as
// "frmcalendario 11 pt".
void tst_calculators::nadaCortado_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<int>("pontos");
    for (const char *janela : {"frmjurosdesconto", "frmjurosparcelado", "frmcalculardias", "frmcalendario"})
        for (int pontos : {9, 11, 14})
            QTest::addRow("%s %d pt", janela, pontos) << QString::fromLatin1(janela) << pontos;
}

void tst_calculators::nadaCortado()
{
    QFETCH(QString, janela);
    QFETCH(int, pontos);
    // The font belongs to the whole application, so the old one is kept and put back at the end.
    // The new one is set before the window is made, so that the window is laid out with it.
    const QFont antes = QApplication::font();
    QFont fonte = antes;
    fonte.setPointSize(pontos);
    QApplication::setFont(fonte);
    QWidget *w = janela == QLatin1String("frmjurosdesconto")    ? static_cast<QWidget *>(abrir<frmjurosdesconto>())
                 : janela == QLatin1String("frmjurosparcelado") ? static_cast<QWidget *>(abrir<frmjurosparcelado>())
                 : janela == QLatin1String("frmcalculardias")   ? static_cast<QWidget *>(abrir<frmcalculardias>())
                                                                : abrir<frmcalendario>();
    // The discount captions are the longer ones.
    if (auto *tipo = w->findChild<QComboBox *>(QStringLiteral("cbotipo")))
        tipo->setCurrentIndex(1);
    // Lets pending layout work finish; sizes measured before that could still belong to the
    // shorter captions.
    QApplication::processEvents();
    QVERIFY(w->width() >= w->minimumSizeHint().width() && w->height() >= w->minimumSizeHint().height());
    for (QWidget *c : w->findChildren<QWidget *>()) {
        // Hidden widgets have no meaningful size, and widgets in another window, such as a
        // drop-down list, are not part of this layout. Of the rest, only labels, buttons and line
        // edits are measured.
        if (!c->isVisible() || c->window() != w
            || !(qobject_cast<QLabel *>(c) || qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c)))
            continue;
        const QSize precisa = c->minimumSizeHint();
        QVERIFY2(c->width() >= precisa.width() && c->height() >= precisa.height(),
                 qPrintable(QStringLiteral("%1 %2x%3 < %4x%5").arg(c->objectName()).arg(c->width()).arg(c->height())
                                .arg(precisa.width()).arg(precisa.height())));
    }
    if (auto *lista = w->findChild<ListaTabela *>()) {
        // Sample texts stand in for wide contents, as the list is still empty here. The strict
        // comparison leaves at least one pixel to spare beyond the text.
        const QString maior = QStringLiteral("R$ 000000,0000");
        QVERIFY(lista->header()->sectionSize(2) > lista->fontMetrics().horizontalAdvance(maior));
        QVERIFY(lista->header()->sectionSize(1) > lista->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")));
        // The columns together must not exceed the visible width, or the list would need to scroll
        // sideways.
        int soma = 0;
        for (int c = 0; c < lista->colunas(); ++c)
            soma += lista->header()->sectionSize(c);
        QVERIFY(lista->viewport()->width() >= soma);
    }
    // Closed before the font is restored, so the window measured above is no longer on display
    // when the application font changes.
    w->close();
    QApplication::setFont(antes);
}

// The moc output has to be included in this source because the class with Q_OBJECT is defined here
// and not in a header.
LUMARO_TEST_MAIN(tst_calculators)
#include "tst_calculators.moc"
