#include "moeda.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool branco(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool digito(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Rounds `quociente` + `resto` / `divisor` (same signs, |resto| < divisor) to the nearest integer, ties
// to even.
__int128 arredondarPar(__int128 quociente, __int128 resto, __int128 divisor)
{
    const __int128 dobro = (resto < 0 ? -resto : resto) * 2;
    if (dobro > divisor || (dobro == divisor && quociente % 2 != 0))
        quociente += resto < 0 ? -1 : 1;
    return quociente;
}

// The count as money, or nothing when it lies beyond the range.
std::optional<Moeda> dentro(__int128 contagem)
{
    if (contagem > Moeda::Maximo || contagem < -Moeda::Maximo)
        return std::nullopt;
    return Moeda::deContagem(qint64(contagem));
}

// The separator every three digits, counted from the right.
QString agrupar(QString inteiros, const QString &separador)
{
    for (qsizetype i = inteiros.size() - 3; i > 0; i -= 3)
        inteiros.insert(i, separador);
    return inteiros;
}

} // namespace

QString Numero::texto() const
{
    QString t = negativo ? QStringLiteral("-") : QString();
    t += inteiros.isEmpty() ? QStringLiteral("0") : inteiros;
    if (!decimais.isEmpty())
        t += u'.' + decimais;
    return t;
}

double Numero::real() const
{
    const QByteArray t = texto().toLatin1();
    double valor = 0;
    // from_chars ignores the C locale, which Qt sets from the environment.
    if (std::from_chars(t.constData(), t.constData() + t.size(), valor).ec == std::errc::result_out_of_range) {
        // Without an exponent only a huge whole part can leave the range; tiny fractions become 0.
        valor = inteiros.isEmpty() ? 0.0 : std::numeric_limits<double>::infinity();
        if (negativo)
            valor = -valor;
    }
    return valor;
}

Numero lerNumero(QStringView texto)
{
    enum Etapa { Sinal, Inteiros, Decimais };
    Numero numero;
    Etapa etapa = Sinal;
    for (const QChar c : texto) {
        if (branco(c))
            continue;
        if (etapa == Sinal && (c == u'-' || c == u'+')) {
            numero.negativo = c == u'-';
            etapa = Inteiros;
        } else if (digito(c) && etapa != Decimais) {
            if (!numero.inteiros.isEmpty() || c != u'0')
                numero.inteiros += c;
            etapa = Inteiros;
        } else if (digito(c)) {
            numero.decimais += c;
        } else if (c == u'.' && etapa != Decimais) {
            etapa = Decimais;
        } else {
            break;
        }
    }
    while (numero.decimais.endsWith(u'0'))
        numero.decimais.chop(1);
    if (numero.inteiros.isEmpty() && numero.decimais.isEmpty())
        numero.negativo = false;
    return numero;
}

std::optional<Moeda> Moeda::de(const Numero &numero)
{
    // Seventeen whole digits are beyond the range already, and keep the sum below within 128 bits.
    if (numero.inteiros.size() > 16)
        return std::nullopt;
    __int128 contagem = 0;
    for (const QChar c : numero.inteiros)
        contagem = contagem * 10 + (c.unicode() - u'0');
    const QString quatro = numero.decimais.left(4).leftJustified(4, u'0');
    for (const QChar c : quatro)
        contagem = contagem * 10 + (c.unicode() - u'0');
    const QStringView resto = QStringView(numero.decimais).mid(qMin<qsizetype>(4, numero.decimais.size()));
    if (!resto.isEmpty()) {
        // The digits beyond the fourth against one half: decimais has no trailing zeros.
        const bool acima = resto[0] > u'5' || (resto[0] == u'5' && resto.size() > 1);
        const bool empate = resto[0] == u'5' && resto.size() == 1;
        if (acima || (empate && contagem % 2 != 0))
            ++contagem;
    }
    return dentro(numero.negativo ? -contagem : contagem);
}

std::optional<Moeda> Moeda::de(double numero)
{
    if (!std::isfinite(numero))
        return std::nullopt;
    // Scaled in floating point first, so that a decimal tie written as a short double stays a tie.
    const double escalado = numero * Escala;
    const double abaixo = std::floor(escalado);
    const double fracao = escalado - abaixo;
    double inteiro = abaixo;
    if (fracao > 0.5 || (fracao == 0.5 && std::fmod(abaixo, 2.0) != 0))
        inteiro += 1;
    // 2^63 is the first double beyond the range; every double below it converts exactly.
    constexpr double Limite = 9223372036854775808.0;
    if (inteiro >= Limite || inteiro <= -Limite)
        return std::nullopt;
    return dentro(__int128(inteiro));
}

std::optional<Moeda> somar(Moeda a, Moeda b)
{
    return dentro(__int128(a.contagem()) + b.contagem());
}

std::optional<Moeda> subtrair(Moeda a, Moeda b)
{
    return dentro(__int128(a.contagem()) - b.contagem());
}

std::optional<Moeda> multiplicar(Moeda a, Moeda b)
{
    const __int128 produto = __int128(a.contagem()) * b.contagem();
    return dentro(arredondarPar(produto / Moeda::Escala, produto % Moeda::Escala, Moeda::Escala));
}

std::optional<Moeda> percentual(Moeda valor, Moeda porcentagem)
{
    const std::optional<Moeda> produto = multiplicar(valor, porcentagem);
    if (!produto)
        return std::nullopt;
    return Moeda::de(produto->real() / 100);
}

QString doisDecimais(Moeda valor, const QLocale &local)
{
    const qint64 contagem = valor.contagem();
    quint64 centavos = quint64(contagem < 0 ? -contagem : contagem);
    centavos = centavos / 100 + (centavos % 100 >= 50 ? 1 : 0);
    QString t = agrupar(QString::number(centavos / 100), local.groupSeparator()) + local.decimalPoint()
                + QStringLiteral("%1").arg(centavos % 100, 2, 10, QLatin1Char('0'));
    return contagem < 0 && centavos != 0 ? local.negativeSign() + t : t;
}

QString textoSimples(Moeda valor, const QLocale &local)
{
    const qint64 contagem = valor.contagem();
    const quint64 absoluto = quint64(contagem < 0 ? -contagem : contagem);
    QString t = QString::number(absoluto / Moeda::Escala);
    QString decimais = QStringLiteral("%1").arg(absoluto % Moeda::Escala, 4, 10, QLatin1Char('0'));
    while (decimais.endsWith(u'0'))
        decimais.chop(1);
    if (!decimais.isEmpty())
        t += local.decimalPoint() + decimais;
    return contagem < 0 ? local.negativeSign() + t : t;
}
