#include "ambiente.h"

#include "moeda.h"
#include "parcelamento.h"

#include <QApplication>

namespace {

std::optional<qint64> contagem(const std::optional<Moeda> &m)
{
    return m ? std::optional<qint64>(m->contagem()) : std::nullopt;
}

const QLocale Brasil(QLocale::Portuguese, QLocale::Brazil);

constexpr qint64 Falha = std::numeric_limits<qint64>::min(); // a conversion or operation that must fail

} // namespace

class tst_calculators : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(Brasil); }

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
};

void tst_calculators::lerNumero_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("numero");
    QTest::newRow("vazio") << "" << "0";
    QTest::newRow("só brancos") << "   " << "0";
    QTest::newRow("letras") << "abc" << "0";
    QTest::newRow("inteiro") << "1000" << "1000";
    QTest::newRow("decimal") << "2.55555" << "2.55555";
    QTest::newRow("vírgula para") << "1500,75" << "1500";
    QTest::newRow("um vírgula cinco") << "1,5" << "1";
    QTest::newRow("brancos em qualquer lugar") << " 1 2\t3 . 4 5 " << "123.45";
    QTest::newRow("quebras de linha") << "1\n2\r3" << "123";
    QTest::newRow("negativo") << "-5.5" << "-5.5";
    QTest::newRow("sinal e brancos") << "  -  7" << "-7";
    QTest::newRow("mais") << "+3" << "3";
    QTest::newRow("dois sinais") << "--5" << "0";
    QTest::newRow("sinal depois") << "5-3" << "5";
    QTest::newRow("só o sinal") << "-" << "0";
    QTest::newRow("ponto no começo") << ".5" << "0.5";
    QTest::newRow("ponto no fim") << "5." << "5";
    QTest::newRow("segundo ponto para") << "1.2.3" << "1.2";
    QTest::newRow("sem expoente") << "1e3" << "1";
    QTest::newRow("zeros à esquerda e à direita") << "007.500" << "7.5";
    QTest::newRow("menos zero") << "-0.00" << "0";
    QTest::newRow("texto depois") << "12abc" << "12";
    QTest::newRow("algarismos de outra escrita") << QString::fromUtf8("١٢") << "0";
}

void tst_calculators::lerNumero()
{
    QFETCH(QString, texto);
    QFETCH(QString, numero);
    QCOMPARE(::lerNumero(texto).texto(), numero);
}

void tst_calculators::moedaDeTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<qint64>("contagem");
    QTest::newRow("vazio") << "" << 0LL;
    QTest::newRow("quatro casas") << "1.2345" << 12345LL;
    QTest::newRow("acima da metade") << "2.55555" << 25556LL;
    QTest::newRow("empate para o par abaixo") << "2.55545" << 25554LL;
    QTest::newRow("empate para o par acima") << "2.55535" << 25554LL;
    QTest::newRow("pouco acima do empate") << "2.555450001" << 25555LL;
    QTest::newRow("abaixo da metade") << "2.55554999" << 25555LL;
    QTest::newRow("empate negativo") << "-2.55555" << -25556LL;
    QTest::newRow("meio décimo de milésimo") << "0.00005" << 0LL;
    QTest::newRow("um e meio décimos de milésimo") << "0.00015" << 2LL;
    QTest::newRow("dez trilhões") << "10000000000000" << 100000000000000000LL;
    QTest::newRow("máximo") << "922337203685477.5807" << Moeda::Maximo;
    QTest::newRow("arredonda para o máximo") << "922337203685477.58074999" << Moeda::Maximo;
    QTest::newRow("além do máximo") << "922337203685477.5808" << Falha;
    QTest::newRow("arredonda para além") << "922337203685477.58075" << Falha;
    QTest::newRow("mínimo") << "-922337203685477.5807" << -Moeda::Maximo;
    QTest::newRow("além do mínimo") << "-922337203685477.5808" << Falha;
    QTest::newRow("quatrilhão") << "1000000000000000" << Falha;
    QTest::newRow("muitos algarismos") << QString(400, u'9') << Falha;
    QTest::newRow("muitos zeros à esquerda") << QString(400, u'0') + u'7' << 70000LL;
}

void tst_calculators::moedaDeTexto()
{
    QFETCH(QString, texto);
    QFETCH(qint64, contagem);
    QCOMPARE(::contagem(lerMoeda(texto)), contagem == Falha ? std::nullopt : std::optional<qint64>(contagem));
}

void tst_calculators::moedaDeReal_data()
{
    QTest::addColumn<double>("numero");
    QTest::addColumn<qint64>("contagem");
    QTest::newRow("zero") << 0.0 << 0LL;
    QTest::newRow("um terço") << 1000.0 / 3 << 3333333LL;
    QTest::newRow("negativo") << -5.5 << -55000LL;
    QTest::newRow("empate para baixo") << 0.00005 << 0LL;
    QTest::newRow("empate para cima") << 0.00035 << 4LL;
    QTest::newRow("empate para baixo, negativo") << -0.00025 << -2LL;
    QTest::newRow("logo abaixo de um empate") << 0.00015 << 1LL; // 1.4999999999999998 once scaled
    QTest::newRow("décimo") << 25.556 << 255560LL;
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

void tst_calculators::aritmetica_data()
{
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<qint64>("contagem");
    QTest::newRow("soma") << "somar" << "1000" << "100" << 11000000LL;
    QTest::newRow("soma no limite") << "somar" << "922337203685477.5806" << "0.0001" << Moeda::Maximo;
    QTest::newRow("soma além") << "somar" << "922337203685477.5807" << "0.0001" << Falha;
    QTest::newRow("soma além negativa") << "somar" << "-922337203685477.5807" << "-0.0001" << Falha;
    QTest::newRow("diferença negativa") << "subtrair" << "100" << "150" << -500000LL;
    QTest::newRow("diferença além") << "subtrair" << "-922337203685477.5807" << "0.0001" << Falha;
    QTest::newRow("produto") << "multiplicar" << "1000" << "10" << 100000000LL;
    QTest::newRow("produto arredondado ao par") << "multiplicar" << "0.0005" << "0.5" << 2LL;
    QTest::newRow("produto arredondado ao par, negativo") << "multiplicar" << "-0.0015" << "0.5" << -8LL;
    QTest::newRow("produto além") << "multiplicar" << "10000000000000" << "100" << Falha;
    QTest::newRow("dez por cento") << "percentual" << "1000" << "10" << 1000000LL;
    QTest::newRow("percentagem arredondada") << "percentual" << "1000" << "2.55555" << 255560LL;
    QTest::newRow("produto além antes da divisão") << "percentual" << "10000000000000" << "100" << Falha;
    QTest::newRow("produto perto do limite") << "percentual" << "920000000000000" << "1" << 92000000000000000LL;
    QTest::newRow("produto logo além") << "percentual" << "922337203685477.5807" << "1.0001" << Falha;
}

void tst_calculators::aritmetica()
{
    QFETCH(QString, operacao);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(qint64, contagem);
    const Moeda x = *lerMoeda(a);
    const Moeda y = *lerMoeda(b);
    const std::optional<Moeda> r = operacao == QLatin1String("somar")         ? somar(x, y)
                                   : operacao == QLatin1String("subtrair")    ? subtrair(x, y)
                                   : operacao == QLatin1String("multiplicar") ? multiplicar(x, y)
                                                                               : percentual(x, y);
    QCOMPARE(::contagem(r), contagem == Falha ? std::nullopt : std::optional<qint64>(contagem));
}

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
    QTest::newRow("meio centavo sobe") << 50LL << Brasil << "0,01" << "0,005";
    QTest::newRow("meio centavo negativo") << -50LL << Brasil << "-0,01" << "-0,005";
    QTest::newRow("quase zero negativo") << -40LL << Brasil << "0,00" << "-0,004";
    QTest::newRow("vira mil") << 9999950LL << Brasil << "1.000,00" << "999,995";
    QTest::newRow("máximo") << Moeda::Maximo << Brasil << "922.337.203.685.477,58" << "922337203685477,5807";
    QTest::newRow("mínimo") << -Moeda::Maximo << Brasil << "-922.337.203.685.477,58" << "-922337203685477,5807";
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
    const int nenhuma = int(Parcelamento::Falha::Nenhuma);
    const int altos = int(Parcelamento::Falha::ValoresAltos);
    const int data = int(Parcelamento::Falha::Data);
    QTest::newRow("certo") << "1000" << "3" << "30" << "2" << d << false << nenhuma << true << 3;
    QTest::newRow("valor além") << "1000000000000000" << "3" << "30" << "2" << d << false << altos << false << 0;
    QTest::newRow("porcentagem além") << "1000" << "3" << "30" << "1000000000000000" << d << false << altos << false << 0;
    QTest::newRow("valor além e data ruim") << "1000000000000000" << "3" << "30" << "2" << QDate() << false << altos
                                            << false << 0;
    QTest::newRow("data ruim") << "1000" << "3" << "30" << "2" << QDate() << false << data << false << 0;
    QTest::newRow("produto além") << "10000000000000" << "3" << "30" << "100" << d << false << altos << false << 0;
    QTest::newRow("total além") << "920000000000000" << "3" << "30" << "1" << d << false << altos << false << 0;
    // Both kinds of interest are always made, whichever is shown.
    QTest::newRow("juro ao mês além, com juro fixo") << "500000000000000" << "100" << "30" << "10" << d << false
                                                     << altos << false << 0;
    QTest::newRow("parcelas sem fim") << "1000" << QString(400, u'9') << "0" << "0" << d << false << altos << false << 0;
    QTest::newRow("parcelas demais") << "1000" << QString::number(MaximoParcelas + 1) << "0" << "0" << d << false
                                     << altos << false << 0;
    QTest::newRow("o máximo de parcelas") << "1000" << QString::number(MaximoParcelas) << "0" << "0" << d << false
                                          << nenhuma << true << MaximoParcelas;
    QTest::newRow("vencimento além do ano 9999") << "1000" << "3" << "1000000" << "2" << d << false << data << true << 2;
    QTest::newRow("vencimento antes do ano 1") << "1000" << "3" << "-300000" << "2" << d << false << data << true << 2;
    QTest::newRow("dias sem fim") << "1000" << "3" << QString(400, u'9') << "2" << d << false << data << true << 0;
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
    QCOMPARE(r.total.isEmpty(), falha != int(Parcelamento::Falha::Nenhuma));
}

LUMARO_TEST_MAIN(tst_calculators)
#include "tst_calculators.moc"
