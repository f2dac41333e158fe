#pragma once
// The interface's part of a frame's draw list: every enabled overlay canvas with its
// shown elements in drawing order, and the text labels of the world.
namespace sc {

class Rendering;
class Scene;
struct DrawList;

/// Appends the scene's canvases (Registry<Canvas>) and labels (Registry<TextMesh>).
void AppendInterface(Scene& scene, DrawList& list);
/// Makes every list the device builds carry its interface.
void InstallInterfaceDrawing(Rendering& rendering);

}  // namespace sc
