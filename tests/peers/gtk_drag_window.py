#!/usr/bin/python3
# A GTK 3 window at a fixed place on the display, the other end of drags to
# and from another program:
#   gtk_drag_window.py source URI...  offers the URIs as "text/uri-list"
#   gtk_drag_window.py copytext TEXT  offers the text, to be copied only
#   gtk_drag_window.py text TEXT      offers the text, to be copied or moved
#   gtk_drag_window.py target         takes dropped text
# Once shown it prints "ready X Y" (the middle of the window on the screen);
# a drop prints "dropped ACTION REPR" (ACTION copy, move or link; REPR the
# bytes as Python writes them), the end of a drag it offered "ended ACTION"
# (the action the target last agreed to, none when the drop did not
# succeed).

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

LEFT, TOP, SIZE = 760, 500, 200


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def action_name(action):
    if action & Gdk.DragAction.MOVE:
        return "move"
    if action & Gdk.DragAction.COPY:
        return "copy"
    if action & Gdk.DragAction.LINK:
        return "link"
    return "none"


def watch_end(area):
    # A drop the target refused, or answered as not done, fails the drag:
    # whatever action was agreed on the way, none was carried out.
    failed = []

    def on_failed(_widget, _context, result):
        failed.append(result)
        say("drag failed %s" % result)
        return False

    def on_end(_widget, context):
        succeeded = not failed and Gdk.drag_drop_succeeded(context)
        say("ended %s" % (action_name(context.get_selected_action()) if succeeded else "none"))

    area.connect("drag-failed", on_failed)
    area.connect("drag-end", on_end)


def main():
    mode = sys.argv[1]
    window = Gtk.Window(title="drag peer")
    window.set_default_size(SIZE, SIZE)
    window.move(LEFT, TOP)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label=mode))
    window.add(area)
    window.connect("destroy", Gtk.main_quit)

    if mode == "source":
        uris = sys.argv[2:]
        area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                             [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                             Gdk.DragAction.COPY | Gdk.DragAction.MOVE)

        def data_get(_widget, _context, selection, _info, _time):
            selection.set_uris(uris)

        area.connect("drag-data-get", data_get)
        area.connect("drag-begin", lambda *_: say("drag begun"))
        watch_end(area)
    elif mode in ("copytext", "text"):
        text = sys.argv[2]
        actions = Gdk.DragAction.COPY
        if mode == "text":
            actions |= Gdk.DragAction.MOVE
        area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                             [Gtk.TargetEntry.new(t, 0, 0)
                              for t in ("text/plain;charset=utf-8", "UTF8_STRING", "text/plain")],
                             actions)

        def text_get(_widget, _context, selection, _info, _time):
            selection.set_text(text, -1)

        area.connect("drag-data-get", text_get)
        watch_end(area)
    else:
        targets = [Gtk.TargetEntry.new(t, 0, 0)
                   for t in ("text/plain;charset=utf-8", "UTF8_STRING", "text/plain")]
        area.drag_dest_set(Gtk.DestDefaults.ALL, targets,
                           Gdk.DragAction.COPY | Gdk.DragAction.MOVE)

        def received(_widget, context, _x, _y, selection, _info, time):
            say("dropped %s %r" % (action_name(context.get_selected_action()),
                                   bytes(selection.get_data())))
            Gtk.drag_finish(context, True, False, time)

        area.connect("drag-data-received", received)

    def ready():
        gdk_window = window.get_window()
        if gdk_window is None or not window.get_mapped():
            return True
        _, x, y = gdk_window.get_origin()
        say("ready %d %d" % (x + SIZE // 2, y + SIZE // 2))
        return False

    window.show_all()
    GLib.timeout_add(50, ready)
    Gtk.main()


if __name__ == "__main__":
    main()
