#pragma once

#include <QByteArray>
#include <QStringView>

// Windows-1252, one byte per character, with a deliberate stand-in for what the code page lacks
// (Qt's own encoder would write the 0x1A control byte).
namespace Cp1252 {

enum class Falta {
    Interrogacao, // "?", for plain text
    Referencia,   // "&#N;", exact in HTML
};

// Appends `texto` encoded; at most `limite` characters when it is not negative.
void anexar(QByteArray &saida, QStringView texto, Falta falta, qsizetype limite = -1);
QByteArray codificar(QStringView texto, Falta falta);
// Appends a text shown in a page: &, <, >, " and ' as entities, the rest as by Falta::Referencia.
void anexarHtml(QByteArray &saida, QStringView texto);

// Characters as written: a character outside the BMP counts once, as it is written once.
qsizetype caracteres(QStringView texto);

// `texto` with &, <, >, " and ' as HTML entities.
QString escaparHtml(QStringView texto);

} // namespace Cp1252
