"""The wake's settings as Blender properties, one table for the operator and the panel."""
import bpy
from bpy.props import BoolProperty, IntProperty, StringProperty

from . import texts


def option_property(option):
    """The property name of a field's command-line option: --spine-divisions, spine_divisions."""
    return option[2:].replace("-", "_")


# The fields the generator reads, in the window's tab order: (property, option).
FIELD_OPTIONS = tuple((option_property(row[0]), row[0]) for row in texts.FIELDS)
# Every text the user types, as typed, in the panel's order.
TEXT_NAMES = (*(name for name, _ in FIELD_OPTIONS), "intensity", "frames")
# The switches, each with the option it gives.
SWITCH_OPTIONS = (("loop", "--loop"), ("upright", "--upright"), ("mesh", "--mesh"))
NAMES = (*TEXT_NAMES, *(name for name, _ in SWITCH_OPTIONS), "fps")
# The rates a scene keeps: the importer keys at the scene's rate, so the field stays within them.
SCENE_FPS = bpy.types.RenderSettings.bl_rna.properties["fps"]


def _sentence(help_text):
    """An option's --help as a tooltip: a capital first letter and a full stop."""
    return help_text[:1].upper() + help_text[1:] + "."


def wake_properties(options=None):
    """The annotations of the settings, each with these Blender property options."""
    extra = {"options": options} if options is not None else {}
    annotations = {}
    for option, caption, initial, tooltip in texts.FIELDS:
        annotations[option_property(option)] = StringProperty(
            name=caption, default=initial, description=tooltip, **extra)
    # The window's sixth field, which no run reads.
    annotations["intensity"] = StringProperty(
        name=texts.INTENSITY_CAPTION, default=texts.INTENSITY_TEXT,
        description="Nothing reads it, as in the window", **extra)
    annotations["frames"] = StringProperty(
        name=texts.FRAMES_PROMPT, default="",
        description="The frame count, as typed; empty takes what the frame prompt offers: the "
        "frame of the wake's last key, or with Loop its least period", **extra)
    annotations["loop"] = BoolProperty(
        name="Loop", default=False, description=_sentence(texts.OPTION_HELP["--loop"]),
        **extra)
    annotations["upright"] = BoolProperty(
        name="Upright", default=False, description=_sentence(texts.OPTION_HELP["--upright"]),
        **extra)
    annotations["mesh"] = BoolProperty(
        name=texts.WRITE_MESH_CAPTION, default=True,
        description="Keep the wake surface object01, skinned to the threads, beside the "
        "armature; off, the armature comes alone", **extra)
    annotations["fps"] = IntProperty(
        name="Frames per second", default=texts.FPS_DEFAULT, min=SCENE_FPS.hard_min,
        max=SCENE_FPS.hard_max,
        description=_sentence(texts.OPTION_HELP["--fps"]) + " The scene takes this rate",
        **extra)
    return annotations


def draw_settings(layout, owner):
    """The texts, each caption whole above its field (the sidebar is narrow), then the
    switches; the column of the texts is returned for what goes under them."""
    texts = layout.column(align=True)
    for name in TEXT_NAMES:
        texts.label(text=owner.bl_rna.properties[name].name)
        texts.prop(owner, name, text="")
    switches = layout.column()
    for name, _ in SWITCH_OPTIONS:
        switches.prop(owner, name)
    switches.prop(owner, "fps")
    return texts


def generator_arguments(settings, first_bone, frames=None):
    """The arguments of wakegen-cli for these settings, a list: each text goes as typed."""
    arguments = [f"{option}={getattr(settings, name)}" for name, option in FIELD_OPTIONS]
    arguments += [option for name, option in SWITCH_OPTIONS if getattr(settings, name)]
    arguments += ["--format=glb", f"--first-bone={first_bone}", f"--fps={settings.fps}"]
    if frames is not None:
        arguments.append(f"--frames={frames}")
    return arguments
