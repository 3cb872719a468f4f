#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// A number as read from the start of a text, kept as its decimal digits so that no binary rounding
// creeps in before it becomes money.
struct Numero
{
    bool negativo = false;
    QString inteiros; // digits before the point, without leading zeros
    QString decimais; // digits after the point, without trailing zeros

    // "-12.5", "0": the number in plain C notation.
    QString texto() const;
    // The nearest floating-point number; an infinity when it is beyond any.
    double real() const;
};

// Blanks are ignored wherever they stand; then an optional sign, digits and one point as the decimal
// separator, up to the first character that cannot continue the number. No number reads as 0.
Numero lerNumero(QStringView texto);

// Fixed-point money: a signed count of ten-thousandths, within ±922 337 203 685 477.5807.
class Moeda
{
public:
    static constexpr qint64 Escala = 10000;
    static constexpr qint64 Maximo = 9223372036854775807LL;

    constexpr Moeda() = default;
    // Ten-thousandths; the caller keeps them within ±Maximo.
    static constexpr Moeda deContagem(qint64 contagem) { return Moeda(contagem); }
    // Rounded to four decimals, ties to the even neighbour; nothing when beyond the range.
    static std::optional<Moeda> de(const Numero &numero);
    static std::optional<Moeda> de(double numero);

    constexpr qint64 contagem() const { return m_contagem; }
    double real() const { return double(m_contagem) / Escala; }

private:
    constexpr explicit Moeda(qint64 contagem) : m_contagem(contagem) {}

    qint64 m_contagem = 0;
};

// Checked arithmetic: nothing when the result leaves the range.
std::optional<Moeda> somar(Moeda a, Moeda b);
std::optional<Moeda> subtrair(Moeda a, Moeda b);
// The product in money, rounded to four decimals, ties to even.
std::optional<Moeda> multiplicar(Moeda a, Moeda b);
// porcentagem % of valor: the product in money (it must fit before the division), then divided by 100
// as a floating-point number.
std::optional<Moeda> percentual(Moeda valor, Moeda porcentagem);

// Reading a text straight to money, as both calculators do.
inline std::optional<Moeda> lerMoeda(QStringView texto)
{
    return Moeda::de(lerNumero(texto));
}

// "R$ " with a plain space, as the calculators write it (the locale's own uses a non-breaking one).
inline const QString Reais = QStringLiteral("R$ ");

// "##,##0.00": thousands grouped, two decimals rounded half away from zero: "1.100,00", "-5,50".
QString doisDecimais(Moeda valor, const QLocale &local = QLocale());
// Every decimal that is not a trailing zero, no grouping: "340", "353,3333", "-5,5".
QString textoSimples(Moeda valor, const QLocale &local = QLocale());
