// The shine sweep.
#include "game/shell/Saoguang.hpp"

#include "game/persist/profile/AccessOptions.hpp"

// Builds an endless sequence that moves and optionally fades the shine, first killing the previous
// one so that two never drive the same image.
void saoguang::dongh(float time) {
    if (myse) myse->Kill();
    myse.reset();
    if (!guan) return;
    guan->setLocalPosition(Startposition);
    eng::Object* g = guan;
    eng::Vec2 start = Startposition;
    auto seq = eng::DOTweenSequence(g);
    // With reduced motion the shine stays where it starts and only fades.
    auto move = AccessOptions::ReducedMotion() ? eng::DOBlank(g, time) : eng::DOLocalMove(g, endposition, time);
    move->SetEase(eng::Ease::Linear).OnComplete([g, start] { g->setLocalPosition(start); });
    seq.Append(move);
    if (Alpha)
        if (auto* img = g->Get<eng::Image>()) {
            seq.Insert(0, eng::DOFade(img, 1.f, time / 2));
            seq.Insert(time / 2, eng::DOFade(img, 0.f, time / 2));
        }
    // The pause is as long as the sweep: a time of 2 gives 2 seconds of movement and 2 of rest per
    // loop.
    seq.AppendInterval(time);
    seq->SetLoops(-1);
    myse = seq.tween();
}

void saoguang::OnDestroy() {
    if (myse) myse->Kill();
}
