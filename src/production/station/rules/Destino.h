#pragma once
// Rules of the destination requirements that need no widget: the side letter, the pH bounds,
// the chronology range and the texts of their refusals.
#include <QString>

namespace station {

// Side letter from the side as the station holds it: "1" → "A", "2" → "B", anything else as is.
QString LadoBanda(const QString& banda);

// pH bounds of the destinations: the matured bounds when the first reading is of a matured chamber.
struct FaixaPh {
    double minimo = 0;
    double maximo = 0;
};
FaixaPh FaixaDePh(bool maturado, double minimo, double maximo, double minimoMaturado, double maximoMaturado);
// Both bounds included; compared in hundredths so that 5.80 is not outside 5.8.
bool PhDentro(double ph, const FaixaPh& f);
QString TextoPhForaDaFaixa(double ph, const FaixaPh& f);

// The carcass's age range lies inside the destination's.
bool CronologiaValida(double minimoCarcaca, double maximoCarcaca, double minimoDestino, double maximoDestino);
QString TextoCronologia(double minimoCarcaca, double maximoCarcaca, double minimoDestino, double maximoDestino);

}  // namespace station
